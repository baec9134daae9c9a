// A burn on every disc type whose closing differs: the close commands that reached the
// drive, how the disc ends up, and that the disc holds the image; and a closing whose
// waits end with the drive gone or never ready.
#include "burn_fixture.h"
#include "media_list.h"
#include "scsi/transport.h"

#include <mutex>

namespace {

using TClose = std::array<uint8_t, 3>; // CLOSE TRACK/SESSION bytes 1, 2 and 5

struct TClosingCase {
    const char *Medium;
    bool Finalize;
    std::vector<TClose> Closes;
    bool SyncImmediate; // the SYNCHRONIZE CACHE after the data
    bool DiscInfoAfterClose;
    int DiscStatus; // afterwards: 1 appendable, 2 complete
};

std::string Name(const ::testing::TestParamInfo<TClosingCase> &info) {
    return MediumTestName(info.param.Medium) + (info.param.Finalize ? "_finalize" : "");
}

// Track numbers follow the sessions already on the disc (none: blank). DVD-RAM and BD-RE
// refuse to close anything, so the fallbacks are sent too.
const TClosingCase Cases[] = {
    {"cd-r", false, {{0x01, 0x02, 0}}, true, true, 1},
    {"cd-r", true, {{0x01, 0x02, 0}}, true, true, 2},
    {"cd-rw", false, {{0x01, 0x02, 0}}, true, true, 1},
    {"dvd-r", false, {{0, 1, 1}, {0, 1, 2}, {0, 2, 3}}, false, true, 1},
    {"dvd-r", true, {{0, 1, 1}, {0, 1, 2}, {0, 2, 3}}, false, true, 2},
    {"dvd-rw", false, {{0, 1, 1}, {0x01, 2, 0}}, false, true, 1},
    {"dvd-rw", true, {{0, 1, 1}, {0x01, 2, 0}}, false, true, 2},
    {"dvd+r", false, {{0, 1, 1}, {0, 2, 255}}, false, true, 1},
    {"dvd+r", true, {{0, 1, 1}, {0, 6, 255}}, false, true, 2},
    {"dvd+r-dl", false, {{0, 1, 1}, {0, 2, 0}}, false, true, 1},
    {"dvd+r-dl", true, {{0, 1, 1}, {0, 6, 0}}, false, true, 2},
    {"dvd+rw", false, {{0, 3, 255}}, false, true, 2},
    {"dvd-ram", false, {{0, 1, 1}, {0x01, 1, 1}, {0x01, 2, 0}, {0, 2, 0}}, true, false, 2},
    {"bd-r", false, {{0, 1, 1}, {0x01, 2, 0}}, true, true, 1},
    {"bd-r", true, {{0, 1, 1}, {0x01, 6, 0}}, true, true, 2},
    {"bd-re", false, {{0, 1, 1}, {0x01, 1, 1}, {0x01, 2, 0}, {0, 2, 0}}, true, true, 2},
};

class ClosingSequence : public BurnTest, public ::testing::WithParamInterface<TClosingCase> {};

TEST_P(ClosingSequence, ClosesTheDiscItsWayAndHoldsTheImage) {
    const TClosingCase &c = GetParam();
    Load(c.Medium);
    Burner->SetFinalizeDisc(c.Finalize);
    const int64_t size = 2 * 65536 + 3000;
    ASSERT_TRUE(Burn(MakeImage(size))) << Burner->GetErrorText();

    EXPECT_FALSE(WriteFailed) << Burner->GetErrorText();
    EXPECT_EQ(Burner->GetState(), 0);
    EXPECT_EQ(Burner->GetTotalSectors(), 66);
    EXPECT_EQ(Burner->GetWrittenSectors(), 66);

    auto trace = Trace();
    size_t lastWrite = 0;
    for (size_t i = 0; i < trace.size(); ++i)
        if (Op(trace[i]) == op::Write10)
            lastWrite = i;
    ASSERT_GT(lastWrite, 0u);
    EXPECT_EQ(Closes(lastWrite), c.Closes);
    EXPECT_EQ(Closes(0), c.Closes) << "no close before the data";

    size_t sync = lastWrite + 1;
    while (sync < trace.size() && Op(trace[sync]) != op::SynchronizeCache)
        ++sync;
    ASSERT_LT(sync, trace.size());
    EXPECT_EQ((trace[sync].Cdb[1] & 0x02) != 0, c.SyncImmediate);

    size_t lastClose = 0;
    for (size_t i = 0; i < trace.size(); ++i)
        if (Op(trace[i]) == op::CloseTrackSession)
            lastClose = i;
    bool discInfo = false;
    for (size_t i = lastClose; i < trace.size(); ++i)
        discInfo = discInfo ||
                   (Op(trace[i]) == op::ReadDiscInformation && GetBE16(&trace[i].Cdb[7]) == 42);
    EXPECT_EQ(discInfo, c.DiscInfoAfterClose);

    ASSERT_GE(trace.size(), 4u);
    std::vector<uint8_t> tail;
    for (size_t i = trace.size() - 4; i < trace.size(); ++i)
        tail.push_back(Op(trace[i]));
    EXPECT_EQ(tail, (std::vector<uint8_t>{op::PreventAllowMediumRemoval, op::StartStopUnit,
                                          op::RezeroUnit, op::TestUnitReady}))
        << "allow removal, load, rezero, test unit ready";

    EXPECT_EQ(DiscStatus(), c.DiscStatus);
    ExpectDiscHoldsImage(size);
}

INSTANTIATE_TEST_SUITE_P(DiscTypes, ClosingSequence, ::testing::ValuesIn(Cases), Name);

struct TFinalizeCase {
    const char *Medium;
    bool Finalize;
};

class FinalizeDisc : public BurnTest, public ::testing::WithParamInterface<TFinalizeCase> {
  protected:
    // The multi-session field (page 05h byte 3, bits 7-6) of every MODE SELECT (10) that
    // carried page 05h, in the order they reached the drive.
    std::vector<int> MultiSessionFields() const {
        std::vector<int> out;
        for (const auto &e : Trace()) {
            if (Op(e) != op::ModeSelect10 || e.Data.size() < 12)
                continue;
            size_t at = (e.Data[8] & 0x3F) == 0x05 ? 8 : 16;
            if (e.Data.size() > at + 3 && (e.Data[at] & 0x3F) == 0x05)
                out.push_back(e.Data[at + 3] >> 6);
        }
        return out;
    }
};

// Finalize Disc closes a DVD-R or DVD-RW for good as it does a CD-R: the page that the
// session closes under asks for no further session, and the disc ends complete.
TEST_P(FinalizeDisc, DecidesWhetherTheDiscStaysAppendable) {
    const TFinalizeCase &c = GetParam();
    Load(c.Medium);
    Burner->SetFinalizeDisc(c.Finalize);
    ASSERT_TRUE(Burn(MakeImage(2 * 65536))) << Burner->GetErrorText();
    EXPECT_FALSE(WriteFailed) << Burner->GetErrorText();

    std::vector<int> fields = MultiSessionFields();
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields.back(), c.Finalize ? 0 : 3) << "the page in force at the close";
    EXPECT_EQ(DiscStatus(), c.Finalize ? 2 : 1);

    // The burn start refuses both; on a write-once disc its reason tells a closed disc from
    // an appendable one (a DVD-RW must be erased either way).
    bool writeOnce = DiscTraits(Burner->GetDiscType()).WriteOnce;
    EXPECT_FALSE(Burner->BurnISOImage(MakeImage(65536, "more.iso").string()));
    EXPECT_EQ(Burner->GetErrorText().find("closed (complete)") != std::string::npos,
              c.Finalize && writeOnce)
        << Burner->GetErrorText();
}

INSTANTIATE_TEST_SUITE_P(
    Media, FinalizeDisc,
    ::testing::Values(TFinalizeCase{"dvd-r", true}, TFinalizeCase{"dvd-r", false},
                      TFinalizeCase{"dvd-rw", true}, TFinalizeCase{"dvd-rw", false},
                      TFinalizeCase{"cd-r", true}),
    [](const ::testing::TestParamInfo<TFinalizeCase> &p) {
        return MediumTestName(p.param.Medium) + (p.param.Finalize ? "_finalize" : "_open");
    });

struct THeldCase {
    const char *Medium;
    uint8_t Probe; // a wait of the closing: the CD's before its close, the DVD-RW's after
};

class HeldWhileClosing : public BurnTest, public ::testing::WithParamInterface<THeldCase> {
  protected:
    // Whether another program could take the drive for itself now.
    bool OthersMayTakeTheDrive() const {
        TDeviceHandle h = InvalidDeviceHandle;
        int err = 0;
        if (!TransportOpenDevice(Spec.c_str(), &h, &err, true)) {
            EXPECT_TRUE(TransportIsBusyError(err)) << err;
            return false;
        }
        TransportClose(Spec.c_str(), h);
        return true;
    }
};

// The drive stays the burn's alone from its first write until its closing has ended, while
// the closing waits for the drive too; then it is free again. The test holds the writer at
// a busy third block, then at the lock before the last, to set the closing's fault.
TEST_P(HeldWhileClosing, RefusesAnotherProgramUntilTheClosingEnds) {
    const THeldCase &c = GetParam();
    Load(c.Medium);
    Rec->InjectFault(BusyWrites(64));
    ASSERT_TRUE(Burner->BurnISOImage(MakeImage(4 * 65536).string()));
    ASSERT_TRUE(PollUntil([&] { return CountOf(op::Write10) > 2; }));
    EXPECT_FALSE(OthersMayTakeTheDrive()) << "while writing";
    {
        std::lock_guard<std::mutex> hold(*Burner->Context().Lock);
        Rec->ClearFaults();
        ASSERT_TRUE(PollUntil([&] { return Writes().size() == 3; }));
        Rec->InjectFault(NotReadyUntilCleared(c.Probe));
    }
    size_t before = CountOf(c.Probe);
    ASSERT_TRUE(PollUntil([&] { return CountOf(c.Probe) > int(before) + 1; }));
    EXPECT_EQ(Burner->GetState(), 4);
    EXPECT_FALSE(OthersMayTakeTheDrive()) << "while closing";
    Rec->ClearFaults();
    ASSERT_TRUE(WaitForWriteDone());
    EXPECT_FALSE(WriteFailed) << Burner->GetErrorText();
    EXPECT_TRUE(OthersMayTakeTheDrive()) << "after the burn";
}

INSTANTIATE_TEST_SUITE_P(Media, HeldWhileClosing,
                         ::testing::Values(THeldCase{"cd-r", op::TestUnitReady},
                                           THeldCase{"dvd-rw", op::ReadDiscInformation}),
                         [](const ::testing::TestParamInfo<THeldCase> &p) {
                             return MediumTestName(p.param.Medium);
                         });

enum class TWaitFault { DriveLost, NeverReady };

struct TClosingWaitCase {
    const char *Name;
    const char *Medium;
    uint8_t Probe; // what the wait sends: only the closing sends it after the last write
    TWaitFault Fault;
    std::vector<TClose> Closes;
};

// Burns an image of four blocks and injects the fault once only the last block is left, so
// that only the closing meets it: the test holds the writer at a busy block, then at the
// lock. Returns once the burn has ended.
class ClosingFault : public BurnTest {
  protected:
    void BurnWithClosingFault(int64_t size, const vdrive::TFault &fault) {
        Rec->InjectFault(BusyWrites(64));
        ASSERT_TRUE(Burner->BurnISOImage(MakeImage(size).string()));
        ASSERT_TRUE(PollUntil([&] { return CountOf(op::Write10) > 2; }));
        {
            std::lock_guard<std::mutex> hold(*Burner->Context().Lock);
            Rec->ClearFaults();
            ASSERT_TRUE(PollUntil([&] { return Writes().size() == 3; }));
            Rec->InjectFault(fault);
        }
        ASSERT_TRUE(WaitForWriteDone());
    }
};

class ClosingWait : public ClosingFault, public ::testing::WithParamInterface<TClosingWaitCase> {};

// The CD waits with TEST UNIT READY before it closes the session; the DVD+RW waits with READ
// DISC INFORMATION after its close.
TEST_P(ClosingWait, FailsTheBurnWhenTheDriveIsLostOrNeverReady) {
    const TClosingWaitCase &c = GetParam();
    Load(c.Medium);
    SetJobTimeScale(0.0001); // the bound of a wait passes in a few seconds
    const int64_t size = 4 * 65536;
    BurnWithClosingFault(size, c.Fault == TWaitFault::DriveLost ? UnreachableCommand(c.Probe)
                                                                : NotReadyUntilCleared(c.Probe));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(WriteFailed);
    EXPECT_EQ(Burner->GetErrorText(), c.Fault == TWaitFault::DriveLost
                                          ? "The drive could not be reached"
                                          : "The drive stayed not ready while closing the disc");
    EXPECT_EQ(Burner->GetState(), 0);
    EXPECT_EQ(Burner->GetWrittenSectors(), 128);
    EXPECT_EQ(Closes(), c.Closes) << "nothing is closed after the failed wait";
    Rec->ClearFaults();
    ExpectDiscHoldsImage(size);
}

const TClosingWaitCase WaitCases[] = {
    {"cd_r_drive_lost", "cd-r", op::TestUnitReady, TWaitFault::DriveLost, {}},
    {"cd_r_never_ready", "cd-r", op::TestUnitReady, TWaitFault::NeverReady, {}},
    {"dvd_plus_rw_drive_lost",
     "dvd+rw",
     op::ReadDiscInformation,
     TWaitFault::DriveLost,
     {{0, 3, 255}}},
    {"dvd_plus_rw_never_ready",
     "dvd+rw",
     op::ReadDiscInformation,
     TWaitFault::NeverReady,
     {{0, 3, 255}}},
};

INSTANTIATE_TEST_SUITE_P(Faults, ClosingWait, ::testing::ValuesIn(WaitCases),
                         [](const ::testing::TestParamInfo<TClosingWaitCase> &p) {
                             return std::string(p.param.Name);
                         });

// A drive reports a write it could not complete in its answer to the flush after the data, or,
// when that flush returned at once (Immed), in its answer to a later command, as a deferred
// error. The closing still runs, but the burn fails with the drive's answer as its error.
struct TLostWriteCase {
    const char *Name;
    const char *Medium;
    uint8_t Opcode; // the command that carries the report: only the closing sends it now
    TSenseCode Sense;
    const char *Text;
};

class LostWrite : public ClosingFault, public ::testing::WithParamInterface<TLostWriteCase> {};

TEST_P(LostWrite, ReportedWhileClosingFailsTheBurn) {
    const TLostWriteCase &c = GetParam();
    Load(c.Medium);
    const int64_t size = 4 * 65536;
    vdrive::TFault once = RefusedCommand(c.Opcode, c.Sense);
    once.Count = 1;
    BurnWithClosingFault(size, once);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(WriteFailed);
    EXPECT_EQ(Burner->GetErrorText(), std::string(c.Text));
    EXPECT_EQ(Burner->GetWrittenSectors(), 128);
    EXPECT_FALSE(Closes().empty()) << "the disc is closed all the same";
    ExpectDiscHoldsImage(size);
}

const TLostWriteCase LostWriteCases[] = {
    {"dvd_plus_r_flush", "dvd+r", op::SynchronizeCache, sense::WriteError, "Hardware Error 3072"},
    {"dvd_minus_rw_flush", "dvd-rw", op::SynchronizeCache, sense::InternalTargetFailure,
     "Hardware Error 17408"},
    {"cd_r_deferred", "cd-r", op::ReadDiscInformation, sense::WriteError, "Hardware Error 3072"},
    {"bd_re_deferred", "bd-re", op::TestUnitReady, sense::WriteError, "Hardware Error 3072"},
};

INSTANTIATE_TEST_SUITE_P(Closing, LostWrite, ::testing::ValuesIn(LostWriteCases),
                         [](const ::testing::TestParamInfo<TLostWriteCase> &p) {
                             return std::string(p.param.Name);
                         });

} // namespace
