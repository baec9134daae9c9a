// Every way a burn can go wrong at the drive, one table: each case ends the same way (see
// job_end_state.h), with the text that names its cause and the disc the engine leaves.
#include "case_name.h"
#include "job_end_state.h"
#include "sense_text.h"

namespace {

constexpr int64_t ImageSize = 4 * 65536 - 3000; // 4 blocks, the last one short
constexpr int Blank = 0, Appendable = 1, Complete = 2;
const std::string NoError = "Unknown/No Error!";
const std::string DriveLost = "The drive could not be reached";
const std::string LeftOpen = "The drive did not close the track or session: the disc is left open";

vdrive::TFault UnreachableWrite(int64_t lba) {
    vdrive::TFault f = WriteFault(lba, {}, Forever);
    f.Unreachable = true;
    return f;
}

struct TBurnFault {
    const char *Name;
    const char *Medium;
    std::vector<vdrive::TFault> Faults;
    TEndState End;
};

void PrintTo(const TBurnFault &c, std::ostream *os) { *os << c.Name; }

const std::string MediumError = HardwareErrorText(sense::WriteError);
const std::string HardwareError = HardwareErrorText(sense::InternalTargetFailure);

// A DVD+R: a job that failed before its first write leaves it blank, one that wrote
// something closes its session.
const TBurnFault Cases[] = {
    {"medium_error_first", "dvd+r", {WriteFault(0, sense::WriteError)}, {true, MediumError, Blank}},
    {"medium_error_middle",
     "dvd+r",
     {WriteFault(64, sense::WriteError)},
     {true, MediumError, Appendable}},
    {"medium_error_last",
     "dvd+r",
     {WriteFault(96, sense::WriteError)},
     {true, MediumError, Appendable}},
    {"hardware_error_first",
     "dvd+r",
     {WriteFault(0, sense::InternalTargetFailure)},
     {true, HardwareError, Blank}},
    {"hardware_error_middle",
     "dvd+r",
     {WriteFault(64, sense::InternalTargetFailure)},
     {true, HardwareError, Appendable}},
    {"hardware_error_last",
     "dvd+r",
     {WriteFault(96, sense::InternalTargetFailure)},
     {true, HardwareError, Appendable}},
    {"unreachable_first", "dvd+r", {UnreachableWrite(0)}, {true, DriveLost, Blank}},
    {"unreachable_middle", "dvd+r", {UnreachableWrite(64)}, {true, DriveLost, Appendable}},
    {"unreachable_last", "dvd+r", {UnreachableWrite(96)}, {true, DriveLost, Appendable}},
    // Passing answers: retried until the drive takes the block, or failed at the limit.
    {"busy_then_taken", "dvd+r", {WriteFault(64, {}, 3, StatusBusy)}, {false, NoError, Appendable}},
    // A burn that succeeds still reports the drive's last refusal once, as any command does.
    {"not_ready_then_taken",
     "dvd+r",
     {WriteFault(64, sense::LongWriteInProgress, 10)},
     {false, HardwareErrorText(sense::LongWriteInProgress), Appendable}},
    {"busy_forever", "dvd+rw", {BusyWrites(64)}, {true, "The drive stayed busy", Complete}},
    {"not_ready_forever",
     "dvd+rw",
     {WriteFault(64, sense::LongWriteInProgress, Forever)},
     {true, HardwareErrorText(sense::LongWriteInProgress), Complete}},
    // Preparation refused where it does not matter: the drive is still asked to write.
    {"reserve_track_refused",
     "dvd-r",
     {RefusedCommand(op::ReserveTrack, sense::NoMoreReservations)},
     {false, HardwareErrorText(sense::NoMoreReservations), Appendable}},
    {"mode_select_refused_dvd_plus_r",
     "dvd+r",
     {RefusedCommand(op::ModeSelect10, sense::InvalidFieldInParameterList)},
     {false, HardwareErrorText(sense::InvalidFieldInParameterList), Appendable}},
    {"set_streaming_refused",
     "dvd+r",
     {RefusedCommand(op::SetStreaming, sense::InvalidFieldInCdb)},
     {false, HardwareErrorText(sense::InvalidFieldInCdb), Appendable}},
    // Every close refused: the disc still shows the session being written.
    {"close_refused_cd_r",
     "cd-r",
     {RefusedCommand(op::CloseTrackSession, sense::InvalidFieldInCdb)},
     {true, LeftOpen, Appendable}},
    {"close_refused_dvd_plus_r",
     "dvd+r",
     {RefusedCommand(op::CloseTrackSession, sense::InvalidFieldInCdb)},
     {true, LeftOpen, Appendable}},
    {"close_refused_dvd_r",
     "dvd-r",
     {RefusedCommand(op::CloseTrackSession, sense::InvalidFieldInCdb)},
     {true, LeftOpen, Appendable}},
    {"close_refused_bd_r",
     "bd-r",
     {RefusedCommand(op::CloseTrackSession, sense::InvalidFieldInCdb)},
     {true, LeftOpen, Appendable}},
    // Rewritable in place: nothing to close, a refusal is no failure.
    {"close_refused_bd_re",
     "bd-re",
     {RefusedCommand(op::CloseTrackSession, sense::InvalidFieldInCdb)},
     {false, HardwareErrorText(sense::InvalidFieldInCdb), Complete}},
    {"set_speed_refused_cd_r",
     "cd-r",
     {RefusedCommand(op::SetCdSpeed, sense::InvalidFieldInCdb)},
     {false, HardwareErrorText(sense::InvalidFieldInCdb), Appendable}},
};

class BurnFaultMatrix : public JobEndTest, public ::testing::WithParamInterface<TBurnFault> {};

TEST_P(BurnFaultMatrix, EndsIdleWithItsCauseAndTheAcknowledgedWrites) {
    const TBurnFault &c = GetParam();
    Load(c.Medium);
    SetJobTimeScale(0.00001);
    for (const vdrive::TFault &f : c.Faults)
        Rec->InjectFault(f);
    ASSERT_TRUE(Burn(MakeImage(ImageSize)));
    Rec->ClearFaults();
    ExpectBurnEnded(c.End, ImageSize);
}

INSTANTIATE_TEST_SUITE_P(Faults, BurnFaultMatrix, ::testing::ValuesIn(Cases), TCaseName());

using BurnStops = JobEndTest;

// The image shrinks to 35 blocks after the burn sized it (the test holds the reader at its
// first block meanwhile): block 35 reads short once the writer has taken the first blocks.
TEST_F(BurnStops, ImageUnreadableMidway) {
    Load("dvd+r");
    auto image = MakeImage(48 * 65536);
    ASSERT_TRUE(StartBurnOfShrinkingImage(image, 35 * 65536 + 1000));
    ASSERT_TRUE(WaitForWriteDone());
    ExpectBurnEnded({true, "Error reading image file", Appendable}, 48 * 65536);
}

// Two aborts while the writer is held at a busy block: one completion, one text.
TEST_F(BurnStops, AbortTwiceWhileWriting) {
    Load("dvd+r");
    Rec->InjectFault(BusyWrites(64));
    ASSERT_TRUE(Burner->BurnISOImage(MakeImage(ImageSize).string()));
    ASSERT_TRUE(PollUntil([&] { return CountOf(op::Write10) > 2; }));
    Burner->Abort();
    Burner->Abort();
    ASSERT_TRUE(WaitForWriteDone());
    Rec->ClearFaults();
    ExpectBurnEnded({true, "Aborted by user", Appendable}, ImageSize);
}

// With no job, an abort posts nothing and starts nothing.
TEST_F(BurnStops, AbortWithNoJob) {
    Load("dvd+r");
    Burner->Abort();
    Burner->MessageWindow()->WaitFor(std::chrono::milliseconds(50));
    Burner->ProcessMessages();
    EXPECT_EQ(WriteDone + EraseDone + VerifyDone, 0);
    EXPECT_FALSE(Burner->Context().JobActive);
    EXPECT_FALSE(Burner->Context().Threads.Joinable());
    EXPECT_TRUE(Trace().empty());
}

} // namespace
