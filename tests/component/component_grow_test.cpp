// Files added to a rewritable disc: the session grows in place, and what stops it before its
// end, or a disc changed since the layout, leaves the disc's former file system as it was.
#include "burn_fixture.h"
#include "iso_maker.h"

#include <fstream>

namespace {

class ComponentGrow : public BurnTest {
  protected:
    std::vector<uint8_t> Former; // the disc after the first burn
    uint32_t FormerSectors = 0;

    void SetUp() override {
        BurnTest::SetUp();
        WriteSourceTree(Dir / "A", {{"keep.txt", 5000}});
        WriteSourceTree(Dir / "B", {{"two.bin", 400000}});
        Load("dvd+rw");
        ASSERT_TRUE(Burner->PrepareFiles({(Dir / "A").string()})) << Burner->GetFilesError();
        ASSERT_TRUE(Burner->BurnFiles());
        ASSERT_TRUE(WaitForWriteDone());
        ASSERT_FALSE(WriteFailed) << Burner->GetErrorText();
        Former = DiscBytes();
        FormerSectors = uint32_t(Former.size() / 2048);
        Reload();
        ASSERT_TRUE(Burner->PrepareAppend({(Dir / "B").string()}, 0)) << Burner->GetFilesError();
    }

    bool WroteAt(uint32_t lba) const {
        for (const auto &[at, blocks] : Writes())
            if (lba >= at && lba < at + blocks)
                return true;
        return false;
    }

    // The former bytes are all still there: nothing of the new session shows.
    void ExpectFormerDisc() {
        std::vector<uint8_t> disc = DiscBytes();
        ASSERT_GE(disc.size(), Former.size());
        EXPECT_TRUE(std::equal(Former.begin(), Former.end(), disc.begin()));
    }
};

TEST_F(ComponentGrow, AFailedWriteLeavesTheFormerFileSystem) {
    const uint32_t start = (FormerSectors + 31) / 32 * 32;
    Rec->InjectFault(WriteFault(start + 100, sense::WriteError, Forever));
    ASSERT_TRUE(Burner->BurnFiles());
    ASSERT_TRUE(WaitForWriteDone());
    EXPECT_TRUE(WriteFailed);
    EXPECT_TRUE(WroteAt(start)) << "the new data was written";
    EXPECT_FALSE(WroteAt(16)) << "the descriptors were not";
    Rec->ClearFaults();
    ExpectFormerDisc();
}

// Another file system at sector 16 than the one laid out over: the files it was to keep may
// be gone. Refused before any write.
TEST_F(ComponentGrow, ADiscChangedSinceTheLayoutIsRefused) {
    {
        std::fstream disc(DiscPath(), std::ios::in | std::ios::out | std::ios::binary);
        disc.seekp(16 * 2048 + 40); // the volume identifier
        disc.write("CHANGED", 7);
    }
    EXPECT_FALSE(Burner->BurnFiles());
    EXPECT_NE(Burner->GetErrorText().find("its file system is not the one the session was laid "
                                          "out over (was the disc changed?)"),
              std::string::npos)
        << Burner->GetErrorText();
    EXPECT_TRUE(Writes().empty());
}

// The window's Import Session with a folder: its file named as a folder of the disc would drop
// that folder and its files.
TEST_F(ComponentGrow, AFolderOfTheDiscIsNeverReplacedByAFile) {
    WriteSourceTree(Dir / "F", {{"a", 3}});
    Burner->SetReplaceFile(true);
    EXPECT_FALSE(Burner->PrepareFolderAppend((Dir / "F").string(), 0));
    EXPECT_NE(Burner->GetFilesError().find(
                  "/a: the disc holds a folder of that name, and a file never replaces a folder"),
              std::string::npos)
        << Burner->GetFilesError();
}

} // namespace
