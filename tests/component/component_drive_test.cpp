// The component over a virtual recorder: what a scan keeps and resets, the drive list, the
// throughput getter, errors from the drive, the cache it sets up, a test write, and going
// away while a burn runs.
#include "burn_fixture.h"
#include "sense_text.h"

#include <cmath>

namespace {

using Component = BurnTest;

TEST_F(Component, ScanResetsTestWriteAndFinalizeAndKeepsBurnProof) {
    Load("cd-r");
    for (bool burnProof : {false, true}) {
        Burner->SetTestWrite(true);
        Burner->SetFinalizeDisc(true);
        Burner->SetBurnProof(burnProof);
        Burner->ScanDevices();
        EXPECT_FALSE(Burner->GetTestWrite());
        EXPECT_FALSE(Burner->GetFinalizeDisc());
        EXPECT_EQ(Burner->GetBurnProof(), burnProof);
        EXPECT_EQ(Burner->Device().NotifyWindow, Burner->MessageWindow());
    }
}

TEST_F(Component, DriveListEndsAtTheCount) {
    Load("dvd+rw");
    uint8_t count = Burner->GetDeviceCount();
    ASSERT_GE(count, 1);
    EXPECT_FALSE(Burner->GetDeviceName(0).empty());
    EXPECT_EQ(Burner->GetDeviceName(count), "");
    EXPECT_EQ(Burner->GetDeviceName(255), "");
    EXPECT_FALSE(Burner->SelectDevice(count));
}

TEST_F(Component, WriteSpeedReportsTheValueOfThePreviousCall) {
    Load("dvd+rw");
    EXPECT_EQ(Burner->GetWriteSpeed(), 0) << "the memo starts at 0 after a scan";
    auto image = MakeImage(8 * 65536);
    ASSERT_TRUE(Burn(image));
    // An unthrottled recorder is fast, mostly beyond 64 MiB/s: the figure is not capped there.
    auto expected = uint32_t(std::ceil(GetThroughput(Burner->Device()) / 1024.0));
    EXPECT_GT(expected, 0u);
    EXPECT_EQ(Burner->GetWriteSpeed(), 0) << "what the previous call computed";
    EXPECT_EQ(Burner->GetWriteSpeed(), expected);
    EXPECT_EQ(Burner->GetWriteSpeed(), expected);
    EXPECT_EQ(Burner->GetVerifySpeed(), 0) << "a memo of its own";

    ASSERT_TRUE(Burner->VerifyDisc(image.string()));
    ASSERT_TRUE(WaitForVerifyDone());
    expected = uint32_t(std::ceil(GetThroughput(Burner->Device()) / 1024.0));
    Burner->GetVerifySpeed();
    EXPECT_EQ(Burner->GetVerifySpeed(), expected);
}

TEST_F(Component, DriveSenseIsReportedOnce) {
    Load("dvd+rw");
    vdrive::TFault fault;
    fault.Opcode = op::TestUnitReady;
    fault.Sense = sense::BecomingReady;
    Rec->InjectFault(fault);
    EXPECT_FALSE(Burner->IsDeviceReady());
    EXPECT_EQ(Burner->GetErrorText(), HardwareErrorText(sense::BecomingReady));
    EXPECT_EQ(Burner->GetErrorText(), "Unknown/No Error!");
    EXPECT_TRUE(Burner->IsDeviceReady());
    EXPECT_EQ(Burner->GetErrorText(), "Unknown/No Error!");
}

// 16 blocks of 64 KiB per megabyte, and never more than the block table holds.
TEST_F(Component, CacheHoldsSixteenBlocksPerMegabyteUpToTheTable) {
    Load("dvd+rw");
    struct {
        uint32_t Megabytes;
        int32_t Blocks;
    } cases[] = {{0, 32}, {2, 32}, {5, 80}, {625, 10000}, {2047, 10000}, {9999, 10000}};
    for (const auto &c : cases) {
        Burner->SetCacheSize(c.Megabytes);
        ASSERT_TRUE(Burn(MakeImage(2048))) << c.Megabytes;
        EXPECT_EQ(Burner->Context().BlockLimit, c.Blocks) << c.Megabytes;
        EXPECT_FALSE(WriteFailed);
    }
}

TEST_F(Component, TestWriteOnCdRLeavesTheDiscBlank) {
    Load("cd-r");
    Burner->SetTestWrite(true);
    ASSERT_TRUE(Burn(MakeImage(3 * 65536))) << Burner->GetErrorText();
    EXPECT_FALSE(WriteFailed);
    EXPECT_EQ(Writes().size(), 3u) << "the blocks are sent as in a real burn";
    EXPECT_GT(CountOf(op::CloseTrackSession), 0);
    EXPECT_EQ(DiscStatus(), 0);
    EXPECT_EQ(Burner->GetSessionCount(), 0);
    for (uint8_t b : DiscBytes())
        ASSERT_EQ(b, 0) << "nothing reached the disc file";
}

// The writer is held at block 1 by a drive that stays busy; destroying the component
// aborts the burn and waits for its threads.
TEST_F(Component, DestroyedWhileBurningAbortsAndWaits) {
    Load("dvd+rw");
    Rec->InjectFault(BusyWrites(32));
    ASSERT_TRUE(Burner->BurnISOImage(MakeImage(16 * 65536).string()));
    // Block 0 is written and block 1 is being retried: the job has something to close.
    ASSERT_TRUE(PollUntil([&] { return CountOf(op::Write10) > 1; }));
    Burner.reset();
    int attempts = 0;
    for (const auto &e : Trace())
        attempts += Op(e) == op::Write10 && GetBE32(&e.Cdb[2]) == 32;
    EXPECT_LT(attempts, 5000) << "aborted, not retried to the end";
    EXPECT_EQ(Writes(), (std::vector<std::pair<uint32_t, uint16_t>>{{0, 32}}))
        << "block 0 only, which the drive takes";
    EXPECT_EQ(Closes(), (std::vector<std::array<uint8_t, 3>>{{0, 3, 255}}))
        << "the job ran its closing sequence before the component went away";
    EXPECT_EQ(WriteDone, 0) << "no event from a component that is gone";
}

} // namespace
