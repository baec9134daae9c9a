// ImportSession through the component: a burned image read back into the tree, the refusal
// while a job uses the drive, and a verify after a disc whose records were hostile.
#include "burn_fixture.h"
#include "fs/qrxTree.h"
#include "fs/tree_listing.h"
#include "iso_builder.h"
#include "iso_maker.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class ComponentImport : public BurnTest {
  protected:
    // A Joliet image of a few files, made by genisoimage; empty when it is not installed.
    fs::path MakePlainIso() {
        if (!HaveTool(TIsoTool::Genisoimage))
            return {};
        WriteSourceTree(Dir / "source", {{"Docs/Notes.txt", 1234}, {"a.txt", 3}});
        std::string error;
        EXPECT_TRUE(
            ::MakeIso(TIsoTool::Genisoimage, "-J", Dir / "source", Dir / "made.iso", &error))
            << error;
        return Dir / "made.iso";
    }

    std::vector<std::u16string> Paths() const {
        std::vector<std::u16string> paths;
        const TImportedTree &tree = Burner->Context().Tree;
        for (const TListedEntry &e : ListBelow(tree, tree.Root))
            paths.push_back(e.Path);
        return paths;
    }
};

TEST_F(ComponentImport, ReadsABurnedImageBackIntoTheTree) {
    const fs::path iso = MakePlainIso();
    if (iso.empty())
        GTEST_SKIP() << "genisoimage is not installed";
    Load("dvd+rw");
    ASSERT_TRUE(Burn(iso));
    ASSERT_FALSE(WriteFailed);

    EXPECT_EQ(Burner->ImportSession(0, "\\Nowhere"), 1);
    EXPECT_EQ(Burner->GetImportOutcome(), TImportOutcome::Imported);
    EXPECT_EQ(Burner->GetState(), 0);
    EXPECT_EQ(Paths(),
              (std::vector<std::u16string>{u"\\Docs\\", u"\\Docs\\Notes.txt", u"\\a.txt"}));
}

// The erase is held at its first drive query until the test lets it go.
TEST_F(ComponentImport, RefusesWhileAJobUsesTheDriveAndChangesNothing) {
    const fs::path iso = MakePlainIso();
    if (iso.empty())
        GTEST_SKIP() << "genisoimage is not installed";
    vdrive::TOptions options = FastOptions();
    options.NotReadyMs = 0;
    Load("cd-rw", options);
    ASSERT_TRUE(Burn(iso));
    Rec->InjectFault(NotReadyUntilCleared(op::ReadDiscInformation));
    ASSERT_TRUE(Burner->EraseDisc(true));
    ASSERT_TRUE(PollUntil([&] { return CountOf(op::ReadDiscInformation) > 0; }));
    const size_t commands = CountOf(op::Read10) + CountOf(op::ReadTrackInformation);

    EXPECT_EQ(Burner->ImportSession(1, "\\"), 0);
    EXPECT_EQ(Burner->GetImportOutcome(), TImportOutcome::RefusedJobBusy);
    EXPECT_EQ(Burner->GetState(), 2) << "the erase's state, untouched";
    EXPECT_EQ(Burner->Context().Tree.FileCount, 0);
    EXPECT_EQ(size_t(CountOf(op::Read10) + CountOf(op::ReadTrackInformation)), commands)
        << "the import sent nothing to the drive";

    Rec->ClearFaults();
    ASSERT_TRUE(WaitForEraseDone());
}

TEST_F(ComponentImport, VerifyRunsOverTheTreeAHostileDiscLeft) {
    TIsoBuilder b(64);
    b.Descriptor(16, 1, 40, 0xFFFFFFFF);
    b.Directory(40, 40,
                {DirRecord("LOOP", 40), DirRecord("FAR", 0xFFFFFF00, 0xFFFFFFFF),
                 FileRecord("FILE;1", 50, 9)},
                0xFFFFFFFF);
    b.Save(DiscPath());
    Load("dvd-rom");

    EXPECT_EQ(Burner->ImportSession(0, "\\"), 1);
    EXPECT_EQ(Paths(), (std::vector<std::u16string>{u"\\FAR\\", u"\\FILE;1"}));
    ASSERT_TRUE(Burner->VerifyDisc());
    ASSERT_TRUE(WaitForVerifyDone());
    EXPECT_FALSE(VerifyFailed);
    EXPECT_EQ(Burner->ImportSession(0, "\\"), 1);
    EXPECT_EQ(Burner->Context().Tree.FileCount, 2);
}

} // namespace
