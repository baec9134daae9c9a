// The component's disc read: a job on a thread of its own whose progress the getters show,
// whose end arrives as OnReadDone on the owner's thread, and which no other job joins.
#include "burn_fixture.h"

#include <optional>

namespace {

class ComponentRead : public BurnTest {
  protected:
    int ReadDone = 0;
    bool ReadFailed = false;

    void Load(const std::string &medium) {
        BurnTest::Load(medium);
        Burner->OnReadDone = [this](void *sender, uint8_t, bool failed) {
            EXPECT_EQ(sender, Burner.get());
            ++ReadDone;
            ReadFailed = failed;
        };
    }

    // READ (10) commands the drive answered: {LBA, blocks}.
    std::vector<std::pair<uint32_t, uint16_t>> Reads() const {
        std::vector<std::pair<uint32_t, uint16_t>> out;
        for (const auto &e : Rec->Trace())
            if (Op(e) == op::Read10)
                out.push_back({GetBE32(&e.Cdb[2]), GetBE16(&e.Cdb[7])});
        return out;
    }
};

TEST_F(ComponentRead, RunsAloneShowsItsProgressAndEndsWithItsEvent) {
    Load("dvd+r");
    const auto image = MakeImage(4 * 65536);
    ASSERT_TRUE(Burn(image));
    Rec->ClearTrace();
    TDiscReadRequest request;
    request.Output = (Dir / "read.img").string();
    std::optional<std::unique_lock<std::mutex>> held(std::in_place, *Burner->Context().Lock);
    ASSERT_TRUE(Burner->ReadDisc(request)) << Burner->GetErrorText();
    // The read has copied every sector but cannot post its end while the lock is held.
    ASSERT_TRUE(PollUntil([&] { return Burner->GetReadSectors() == 128; }));
    EXPECT_EQ(Burner->GetReadTotalSectors(), 128);
    EXPECT_EQ(Burner->GetState(), bsVerifying);
    EXPECT_TRUE(Burner->JobRunning());
    Rec->ClearTrace();
    EXPECT_FALSE(Burner->ReadDisc(request));
    EXPECT_EQ(Burner->GetErrorText(), "Another job is running: wait for its end or abort it");
    EXPECT_FALSE(Burner->BurnISOImage(image.string()));
    EXPECT_FALSE(Burner->VerifyDisc(image.string()));
    EXPECT_FALSE(Burner->EraseDisc(true));
    EXPECT_TRUE(Trace().empty()) << "a refused start reached the drive";
    EXPECT_EQ(ReadDone, 0);

    held.reset();
    ASSERT_TRUE(WaitForCompletion(ReadDone, std::chrono::seconds(60)));
    EXPECT_FALSE(ReadFailed) << Burner->GetErrorText();
    EXPECT_FALSE(Burner->JobRunning());
    EXPECT_EQ(Burner->GetUnreadableSectors(), 0);
    EXPECT_EQ(ReadBytes(request.Output), ReadBytes(image));
    EXPECT_FALSE(std::filesystem::exists(TZavBurnerPro::ReadMapPath(request.Output)));
}

// An abort stops the read at its next transfer; the map tells what is left.
TEST_F(ComponentRead, AnAbortEndsTheReadWithAMapOfWhatIsLeft) {
    Load("dvd+r");
    ASSERT_TRUE(Burn(MakeImage(64 * 65536)));
    TDiscReadRequest request;
    request.Output = (Dir / "read.img").string();
    Burner->BeginJobCommand();
    Burner->Abort();
    ASSERT_TRUE(Burner->ReadDisc(request)) << Burner->GetErrorText();
    ASSERT_TRUE(WaitForCompletion(ReadDone, std::chrono::seconds(60)));
    EXPECT_TRUE(ReadFailed);
    EXPECT_EQ(Burner->GetErrorText(), "Aborted by user");
    EXPECT_EQ(Burner->GetReadSectors(), 0);
    for (const auto &[lba, blocks] : Reads())
        EXPECT_EQ(lba, 16u) << "only the volume descriptor, before the job";
    EXPECT_NE(ReadAll(TZavBurnerPro::ReadMapPath(request.Output)).find("0x00000000  0x00400000  ?"),
              std::string::npos);
}

} // namespace
