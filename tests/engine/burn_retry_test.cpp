// A WRITE (10) that fails: passing conditions are retried, anything else ends the burn
// through its closing sequence, and a command that never reached the drive is not retried.
#include "burn_fixture.h"
#include "media_list.h"
#include "sense_text.h"

namespace {

constexpr int64_t ImageSize = 4 * 65536;

struct TRetryCase {
    const char *Name;
    uint8_t Status;
    TSenseCode Sense;
    int Count;
};

class WriteRetries : public BurnTest, public ::testing::WithParamInterface<TRetryCase> {};

TEST_P(WriteRetries, SendsTheSameBlockAgainUntilTheDriveTakesIt) {
    const TRetryCase &c = GetParam();
    Load("dvd+rw");
    Rec->InjectFault(WriteFault(32, c.Sense, c.Count, c.Status));
    ASSERT_TRUE(Burn(MakeImage(ImageSize)));
    EXPECT_FALSE(WriteFailed);
    EXPECT_EQ(Burner->GetWrittenSectors(), 128);

    int attempts = 0;
    for (const auto &e : Trace())
        attempts += Op(e) == op::Write10 && GetBE32(&e.Cdb[2]) == 32;
    EXPECT_EQ(attempts, c.Count + 1);
    EXPECT_EQ(Writes(),
              (std::vector<std::pair<uint32_t, uint16_t>>{{0, 32}, {32, 32}, {64, 32}, {96, 32}}));
    ExpectDiscHoldsImage(ImageSize);
}

INSTANTIATE_TEST_SUITE_P(
    PassingConditions, WriteRetries,
    ::testing::Values(
        TRetryCase{"busy", StatusBusy, {}, 3},
        TRetryCase{"long_write_in_progress", StatusCheckCondition, sense::LongWriteInProgress, 10},
        TRetryCase{"not_ready_becoming_ready", StatusCheckCondition, sense::BecomingReady, 2},
        TRetryCase{"no_sense_data", StatusCheckCondition, {0x0B, 0x00, 0x00}, 3}),
    [](const ::testing::TestParamInfo<TRetryCase> &p) { return std::string(p.param.Name); });

using WriteError = BurnTest;

// The burn ends at the bad block; the disc is still closed, and the text is the drive's.
TEST_F(WriteError, FatalSenseEndsTheBurnThroughItsClosingSequence) {
    Load("dvd+r");
    Rec->InjectFault(WriteFault(64, sense::CannotWriteIncompatibleFormat));
    ASSERT_TRUE(Burn(MakeImage(ImageSize)));
    EXPECT_TRUE(WriteFailed);
    EXPECT_EQ(Burner->GetState(), 0);
    EXPECT_EQ(Burner->GetErrorText(), HardwareErrorText(sense::CannotWriteIncompatibleFormat));
    EXPECT_EQ(Burner->GetErrorText(), "Unknown/No Error!") << "reported once";
    EXPECT_EQ(Burner->GetWrittenSectors(), 64);

    auto trace = Trace();
    size_t failed = 0;
    int attempts = 0;
    for (size_t i = 0; i < trace.size(); ++i)
        if (Op(trace[i]) == op::Write10 && GetBE32(&trace[i].Cdb[2]) == 64) {
            failed = i;
            ++attempts;
        }
    EXPECT_EQ(attempts, 1) << "not retried";
    EXPECT_EQ(Writes(), (std::vector<std::pair<uint32_t, uint16_t>>{{0, 32}, {32, 32}}))
        << "nothing after the bad block";
    EXPECT_EQ(Closes(failed), (std::vector<std::array<uint8_t, 3>>{{0, 1, 1}, {0, 2, 255}}));
    EXPECT_TRUE(DiscStartsWithImage(DiscBytes(), 2 * 65536));
}

// State 9 lasts while the closing sequence runs: the CD's wait for the unit to become ready
// holds it there for as long as the drive says "not ready".
TEST_F(WriteError, StateShowsTheBurnErrorWhileClosing) {
    Load("cd-r");
    Rec->InjectFault(WriteFault(32, sense::CannotWriteIncompatibleFormat));
    // TEST UNIT READY: first sent by the CD closing sequence.
    Rec->InjectFault(NotReadyUntilCleared(op::TestUnitReady));
    ASSERT_TRUE(Burner->BurnISOImage(MakeImage(ImageSize).string()));
    ASSERT_TRUE(PollUntil([&] { return CountOf(op::TestUnitReady) > 0; }));
    EXPECT_EQ(Burner->GetState(), 9);
    Rec->ClearFaults();
    ASSERT_TRUE(WaitForWriteDone());
    EXPECT_TRUE(WriteFailed);
    EXPECT_EQ(Burner->GetState(), 0);
    EXPECT_EQ(Closes(), (std::vector<std::array<uint8_t, 3>>{{0x01, 0x02, 0}}));
}

struct TKeptSenseCase {
    const char *Medium;
    bool RezeroRefused; // as by drives for which REZERO UNIT is an unknown command
};

class WriteErrorText : public BurnTest, public ::testing::WithParamInterface<TKeptSenseCase> {};

// DVD-RAM and BD-RE refuse the closing commands after the failed write, and some drives
// refuse REZERO UNIT: their sense must not take the place of the write's.
TEST_P(WriteErrorText, NamesTheFailedWriteNotTheCommandsAfterIt) {
    const TKeptSenseCase &c = GetParam();
    Load(c.Medium);
    if (c.RezeroRefused)
        Rec->InjectFault(RefusedCommand(op::RezeroUnit, sense::InvalidOpcode));
    Rec->InjectFault(WriteFault(32, sense::CannotWriteIncompatibleFormat));
    ASSERT_TRUE(Burn(MakeImage(ImageSize)));
    EXPECT_TRUE(WriteFailed);
    EXPECT_EQ(Burner->GetErrorText(), HardwareErrorText(sense::CannotWriteIncompatibleFormat));
    EXPECT_EQ(Burner->GetErrorText(), "Unknown/No Error!") << "reported once";
    EXPECT_EQ(Burner->Context().FailedSense, sense::CannotWriteIncompatibleFormat);
    EXPECT_EQ(Writes(), (std::vector<std::pair<uint32_t, uint16_t>>{{0, 32}}));
}

INSTANTIATE_TEST_SUITE_P(
    Media, WriteErrorText,
    ::testing::Values(TKeptSenseCase{"dvd-ram", false}, TKeptSenseCase{"bd-re", false},
                      TKeptSenseCase{"dvd+rw", true}, TKeptSenseCase{"cd-r", true}),
    [](const ::testing::TestParamInfo<TKeptSenseCase> &p) {
        return MediumTestName(p.param.Medium) + (p.param.RezeroRefused ? "_rezero_refused" : "");
    });

// The OS call failed (the device vanished): no sense came back, and waiting would not help.
TEST_F(WriteError, CommandThatNeverReachedTheDriveIsNotRetried) {
    Load("dvd+rw");
    vdrive::TFault fault;
    fault.Opcode = op::Write10;
    fault.Lba = 32;
    fault.Unreachable = true;
    Rec->InjectFault(fault);
    ASSERT_TRUE(Burn(MakeImage(ImageSize)));
    EXPECT_TRUE(WriteFailed);
    EXPECT_EQ(Burner->GetErrorText(), "The drive could not be reached");
    EXPECT_EQ(Writes(), (std::vector<std::pair<uint32_t, uint16_t>>{{0, 32}}))
        << "a retry would have reached the drive";
    EXPECT_EQ(Burner->GetWrittenSectors(), 32);
    EXPECT_EQ(Closes(), (std::vector<std::array<uint8_t, 3>>{{0, 3, 255}}));
}

} // namespace
