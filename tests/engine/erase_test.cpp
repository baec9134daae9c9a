// The erase job against the virtual recorder: what reaches the drive and the disc.
#include "burn_fixture.h"
#include "case_name.h"
#include "engine/burn_checks.h"
#include "media_list.h"
#include "scsi/transport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>

namespace {

const std::vector<uint8_t> DVDPlusRWList = {0x00, 0x82, 0x00, 0x08, 0x00, 0x23,
                                            0x05, 0x40, 0x98, 0x00, 0x00, 0x00};
const std::vector<uint8_t> BDREList = {0x00, 0x82, 0x00, 0x08, 0x00, 0x00,
                                       0x02, 0x80, 0xC0, 0x00, 0x10, 0x00};
const std::vector<uint8_t> DVDRAMList = {0x00, 0x82, 0x00, 0x08, 0x00, 0x22,
                                         0x21, 0x20, 0x00, 0x00, 0x08, 0x00};

constexpr int64_t WriteBytes = 65536; // one zero write
constexpr int64_t ImageSize = 5 * WriteBytes + 3000;

std::string Hex(uint8_t b) {
    char s[3];
    std::snprintf(s, sizeof s, "%02X", b);
    return s;
}

std::string Name(uint8_t opcode) {
    const char *name = OpcodeInfo(opcode).Name;
    return name ? name : "opcode " + Hex(opcode);
}

// One command as a step: its name, the CDB byte that tells its form, and how it was answered.
std::string Describe(const vdrive::TTraceEntry &e) {
    uint8_t opcode = e.Cdb.empty() ? 0xFF : e.Cdb[0];
    std::string s = Name(opcode);
    if (opcode == op::Blank || opcode == op::FormatUnit)
        s += " " + Hex(e.Cdb[1]);
    if (opcode == op::CloseTrackSession)
        s += " " + std::to_string(e.Cdb[2] & 0x07);
    if (e.Status != StatusGood)
        s += IsNotReady(e.Sense) ? " - not ready" : " - failed";
    return s;
}

vdrive::TFault DriveGone(uint8_t opcode) {
    vdrive::TFault f;
    f.Opcode = opcode;
    f.Count = Forever;
    f.Unreachable = true;
    return f;
}

vdrive::TFault NotReadyTimes(uint8_t opcode, int count) {
    vdrive::TFault f = NotReadyUntilCleared(opcode);
    f.Count = count;
    return f;
}

class EraseTest : public BurnTest {
  protected:
    intptr_t Result = 0; // lParam of the last message 1125

    // The drive leaves blanking and formatting at once: only injected faults keep it busy.
    static vdrive::TOptions ReadyOptions() {
        vdrive::TOptions o = FastOptions();
        o.NotReadyMs = 0;
        return o;
    }

    // Takes the messages of the component's window as they come, passes them on to its
    // WndProc, and keeps the lParam of message 1125; False when it did not come.
    bool WaitForEraseMessage(std::chrono::milliseconds bound = std::chrono::seconds(60)) {
        auto until = std::chrono::steady_clock::now() + bound;
        for (;;) {
            TMessage m;
            while (Burner->MessageWindow()->Take(&m)) {
                Burner->WndProc(m);
                if (m.Msg == MsgEraseDone) {
                    EXPECT_EQ(m.WParam, 0);
                    Result = m.LParam;
                    return true;
                }
            }
            if (std::chrono::steady_clock::now() > until)
                return false;
            Burner->MessageWindow()->WaitFor(std::chrono::milliseconds(20));
        }
    }

    bool Erase(bool quick) { return Burner->EraseDisc(quick) && WaitForEraseMessage(); }

    // The trace from entry `from` on, one step a command, runs of one step folded into
    // "STEP xN".
    std::vector<std::string> Steps(size_t from = 0) const {
        std::vector<std::string> out;
        std::string last;
        int run = 0;
        auto flush = [&] {
            if (run)
                out.push_back(run == 1 ? last : last + " x" + std::to_string(run));
        };
        auto trace = Trace();
        for (size_t i = from; i < trace.size(); ++i) {
            std::string step = Describe(trace[i]);
            if (step != last) {
                flush();
                last = step;
                run = 0;
            }
            ++run;
        }
        flush();
        return out;
    }

    // The first `bytes` bytes of the disc as it reads: the file once the recorder has saved
    // it, zeros past its end. *stored: how many of them the file holds.
    std::vector<uint8_t> DiscStart(int64_t bytes, int64_t *stored) {
        Rec.reset();
        vdrive::Forget(Spec);
        std::string error;
        Rec = vdrive::Attach(Spec, &error, Options);
        EXPECT_TRUE(Rec) << error;
        std::vector<uint8_t> out(size_t(bytes), 0);
        std::ifstream in(DiscPath(), std::ios::binary);
        in.read(reinterpret_cast<char *>(out.data()), std::streamsize(bytes));
        *stored = in.gcount();
        return out;
    }

    // The job has given the drive back and shows no phase.
    void ExpectJobEnded() {
        EXPECT_EQ(Burner->GetState(), 0);
        EXPECT_FALSE(Burner->Device().ExclusiveUse);
        EXPECT_TRUE(Burner->Device().CloseAfterCommand);
    }
};

// ---------------------------------------------------------------------------------------
// Every path, on a disc that held an image before.

struct TEraseCase {
    const char *Medium;
    bool Quick;
    int Probe; // the command the wait repeats (answered "not ready" twice); -1: no wait
    std::vector<std::string> Steps; // after the drive is set up
    std::vector<uint8_t> List;      // the FORMAT UNIT parameter list; empty: no format
    int ZeroWrites;
    bool HasBlankState; // blanked rather than overwritten: the disc reads as blank after
};

const std::vector<std::string> SetUpSteps = {"GET CONFIGURATION", "SET CD SPEED", "MODE SENSE(10)",
                                             "MODE SELECT(10)"};

const TEraseCase Paths[] = {
    {"cd-rw",
     true,
     op::ReadDiscInformation,
     {"BLANK 11", "READ DISC INFORMATION - not ready x2", "READ DISC INFORMATION"},
     {},
     0,
     true},
    {"cd-rw",
     false,
     op::ReadDiscInformation,
     {"BLANK 10", "READ DISC INFORMATION - not ready x2", "READ DISC INFORMATION"},
     {},
     0,
     true},
    {"dvd-rw",
     true,
     op::ReadDiscInformation,
     {"BLANK 11", "READ DISC INFORMATION - not ready x2", "READ DISC INFORMATION"},
     {},
     0,
     true},
    {"dvd-rw",
     false,
     op::ReadDiscInformation,
     {"BLANK 10", "READ DISC INFORMATION - not ready x2", "READ DISC INFORMATION"},
     {},
     0,
     true},
    {"dvd-rw-ro",
     true,
     op::ReadDiscInformation,
     {"BLANK 11", "READ DISC INFORMATION - not ready x2", "READ DISC INFORMATION"},
     {},
     0,
     true},
    {"dvd+rw",
     true,
     op::ReadDiscInformation,
     {"FORMAT UNIT 11", "READ DISC INFORMATION - not ready x2", "READ DISC INFORMATION",
      "WRITE(10) x16", "SYNCHRONIZE CACHE(10)", "CLOSE TRACK/SESSION 3"},
     DVDPlusRWList,
     16,
     false},
    {"dvd+rw",
     false,
     op::ReadDiscInformation,
     {"FORMAT UNIT 11", "READ DISC INFORMATION - not ready x2", "READ DISC INFORMATION",
      "WRITE(10) x2048", "SYNCHRONIZE CACHE(10)"},
     DVDPlusRWList,
     2048,
     false},
    // The drive refuses to close anything on a BD-RE; the job does not mind.
    {"bd-re",
     true,
     op::ReadDiscInformation,
     {"FORMAT UNIT 11", "READ DISC INFORMATION - not ready x2", "READ DISC INFORMATION",
      "WRITE(10) x16", "SYNCHRONIZE CACHE(10)", "CLOSE TRACK/SESSION 3 - failed"},
     BDREList,
     16,
     false},
    // The long form does at least what the quick one does: the old data is gone.
    {"bd-re",
     false,
     op::ReadDiscInformation,
     {"FORMAT UNIT 11", "READ DISC INFORMATION - not ready x2", "READ DISC INFORMATION",
      "WRITE(10) x16", "SYNCHRONIZE CACHE(10)", "CLOSE TRACK/SESSION 3 - failed"},
     BDREList,
     16,
     false},
    {"dvd-ram", true, -1, {"WRITE(10) x128", "SYNCHRONIZE CACHE(10)"}, {}, 128, false},
    {"dvd-ram",
     false,
     op::TestUnitReady,
     {"FORMAT UNIT 11", "TEST UNIT READY - not ready x2", "TEST UNIT READY"},
     DVDRAMList,
     0,
     false},
};

void PrintTo(const TEraseCase &c, std::ostream *os) {
    *os << c.Medium << (c.Quick ? " quick" : " full");
}

std::string PathName(const ::testing::TestParamInfo<TEraseCase> &info) {
    return MediumTestName(info.param.Medium) + (info.param.Quick ? "_quick" : "_full");
}

class ErasePath : public EraseTest, public ::testing::WithParamInterface<TEraseCase> {};

TEST_P(ErasePath, SendsItsCommandsAndLeavesNoTraceOfTheImage) {
    const TEraseCase &c = GetParam();
    Load(c.Medium, ReadyOptions());
    ASSERT_TRUE(Burn(MakeImage(ImageSize)));
    ASSERT_FALSE(WriteFailed) << Burner->GetErrorText();
    Rec->ClearTrace();
    if (c.Probe >= 0)
        Rec->InjectFault(NotReadyTimes(uint8_t(c.Probe), 2));

    ASSERT_TRUE(Erase(c.Quick));

    EXPECT_EQ(Result, 0);
    ExpectJobEnded();
    std::vector<std::string> steps = SetUpSteps;
    steps.insert(steps.end(), c.Steps.begin(), c.Steps.end());
    EXPECT_EQ(Steps(), steps);
    for (const auto &e : Trace()) {
        if (Op(e) == op::FormatUnit) {
            EXPECT_EQ(e.Data, c.List);
        }
    }
    std::vector<std::pair<uint32_t, uint16_t>> writes;
    for (int i = 0; i < c.ZeroWrites; ++i)
        writes.push_back({uint32_t(32 * i), uint16_t(32)});
    EXPECT_EQ(Writes(), writes);

    if (c.HasBlankState) {
        EXPECT_EQ(Burner->GetSessionCount(), 0);
        EXPECT_EQ(DiscStatus(), 0);
    }
    int64_t written = c.ZeroWrites * WriteBytes, stored = 0;
    auto disc = DiscStart(std::max(written, ImageSize), &stored);
    EXPECT_GE(stored, written) << "the zero writes reached the disc file";
    EXPECT_TRUE(std::all_of(disc.begin(), disc.end(), [](uint8_t b) { return b == 0; }))
        << "the disc starts with zeros, not with the image or a leftover of the buffer";
}

INSTANTIATE_TEST_SUITE_P(Erase, ErasePath, ::testing::ValuesIn(Paths), PathName);

// ---------------------------------------------------------------------------------------
// Refusals and failed writes: one completion, what follows the failure, nothing else.

struct TFailureCase {
    const char *Name;
    const char *Medium;
    bool Quick;
    vdrive::TFault Fault;
    intptr_t Result;
    std::vector<std::string> Steps; // from the failed command on; the trace ends there
};

void PrintTo(const TFailureCase &c, std::ostream *os) { *os << c.Name; }

vdrive::TFault FailedWrite(int64_t lba) { return WriteFault(lba, sense::WriteError); }

vdrive::TFault FormatRefused() {
    vdrive::TFault f;
    f.Opcode = op::FormatUnit;
    f.Sense = sense::CannotFormatIncompatibleMedium;
    return f;
}

const TFailureCase Failures[] = {
    // A disc that cannot be blanked is left to the drive to refuse.
    {"cd_r_blank_refused", "cd-r", true, {}, -1, {"BLANK 11 - failed"}},
    {"dvd_plus_rw_full_format_refused",
     "dvd+rw",
     false,
     FormatRefused(),
     -1,
     {"FORMAT UNIT 11 - failed"}},
    {"dvd_ram_full_format_refused",
     "dvd-ram",
     false,
     FormatRefused(),
     -1,
     {"FORMAT UNIT 11 - failed"}},
    // On the quick paths a refused format is passed over.
    {"dvd_plus_rw_quick_format_refused",
     "dvd+rw",
     true,
     FormatRefused(),
     0,
     {"FORMAT UNIT 11 - failed", "WRITE(10) x16", "SYNCHRONIZE CACHE(10)",
      "CLOSE TRACK/SESSION 3"}},
    {"dvd_ram_quick_fifth_write",
     "dvd-ram",
     true,
     FailedWrite(128),
     1,
     {"WRITE(10) - failed", "SYNCHRONIZE CACHE(10)"}},
    {"dvd_plus_rw_quick_third_write",
     "dvd+rw",
     true,
     FailedWrite(64),
     1,
     {"WRITE(10) - failed", "SYNCHRONIZE CACHE(10)", "CLOSE TRACK/SESSION 3"}},
    {"dvd_plus_rw_full_overwrite",
     "dvd+rw",
     false,
     FailedWrite(32 * 1000),
     1,
     {"WRITE(10) - failed", "SYNCHRONIZE CACHE(10)"}},
    {"bd_re_full_write",
     "bd-re",
     false,
     FailedWrite(0),
     1,
     {"WRITE(10) - failed", "SYNCHRONIZE CACHE(10)", "CLOSE TRACK/SESSION 3 - failed"}},
};

class EraseFailure : public EraseTest, public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(EraseFailure, CompletesOnceAndSendsOnlyWhatFollowsTheFailure) {
    const TFailureCase &c = GetParam();
    Load(c.Medium, ReadyOptions());
    if (c.Fault.Opcode >= 0)
        Rec->InjectFault(c.Fault);

    ASSERT_TRUE(Erase(c.Quick));

    EXPECT_EQ(Result, c.Result);
    EXPECT_EQ(EraseDone, 1);
    EXPECT_EQ(EraseFailed, c.Result != 0);
    ExpectJobEnded();
    auto trace = Trace();
    auto failed = std::find_if(trace.begin(), trace.end(),
                               [](const auto &e) { return e.Status != StatusGood; });
    ASSERT_NE(failed, trace.end());
    EXPECT_EQ(Steps(size_t(failed - trace.begin())), c.Steps);
    EXPECT_FALSE(WaitForEraseMessage(std::chrono::milliseconds(100))) << "one completion only";
}

INSTANTIATE_TEST_SUITE_P(Erase, EraseFailure, ::testing::ValuesIn(Failures), TCaseName());

// ---------------------------------------------------------------------------------------
// Waits that do not end with a ready drive.

struct TWaitCase {
    const char *Name;
    const char *Medium;
    bool Quick;
    vdrive::TFault Fault;
    std::string LastStep; // the last command that reached the drive
    const char *ErrorText;
};

void PrintTo(const TWaitCase &c, std::ostream *os) { *os << c.Name; }

const TWaitCase Waits[] = {
    {"gone_while_blanking", "cd-rw", true, DriveGone(op::ReadDiscInformation), "BLANK 11",
     "The drive could not be reached"},
    {"gone_while_formatting", "dvd+rw", true, DriveGone(op::ReadDiscInformation), "FORMAT UNIT 11",
     "The drive could not be reached"},
    {"gone_while_formatting_dvd_ram", "dvd-ram", false, DriveGone(op::TestUnitReady),
     "FORMAT UNIT 11", "The drive could not be reached"},
};

class EraseWait : public EraseTest, public ::testing::WithParamInterface<TWaitCase> {};

TEST_P(EraseWait, FailsTheEraseAndSendsNothingAfter) {
    const TWaitCase &c = GetParam();
    Load(c.Medium, ReadyOptions());
    Rec->InjectFault(c.Fault);

    ASSERT_TRUE(Erase(c.Quick));
    Rec->ClearFaults();

    EXPECT_EQ(Result, 1);
    ExpectJobEnded();
    auto steps = Steps();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), c.LastStep);
    EXPECT_EQ(CountOf(op::Write10), 0);
    EXPECT_EQ(Burner->GetErrorText(), c.ErrorText);
}

INSTANTIATE_TEST_SUITE_P(Erase, EraseWait, ::testing::ValuesIn(Waits), TCaseName());

// The limit is counted in the product's time, so that a small scale reaches it quickly: the
// drive is asked for as long as the limit says, then the erase fails.
TEST_F(EraseTest, DriveNeverReadyFailsTheEraseAfterTheLimit) {
    Load("cd-rw", ReadyOptions());
    SetJobTimeScale(1e-6);
    Rec->InjectFault(NotReadyUntilCleared(op::ReadDiscInformation));

    ASSERT_TRUE(Erase(true));
    Rec->ClearFaults();

    EXPECT_EQ(Result, 1);
    ExpectJobEnded();
    EXPECT_EQ(Steps().back(), "READ DISC INFORMATION - not ready x" +
                                  std::to_string(CountOf(op::ReadDiscInformation)));
    EXPECT_GE(int64_t(CountOf(op::ReadDiscInformation)) * waits::NotReadyMs,
              waits::NotReadyLimitMs);
    EXPECT_EQ(Burner->GetErrorText(), "Hardware Error 1032"); // 04h/08h, long write in progress
}

// ---------------------------------------------------------------------------------------
// The phase the window shows.

// A slow drive with a small buffer, kept formatting until the test lets it go, so that each
// phase lasts until the test has seen it.
TEST_F(EraseTest, FullDVDPlusRWShowsBackgroundFormatWhileItOverwrites) {
    vdrive::TOptions slow = FastOptions();
    slow.Throttle = true;
    slow.BufferBytes = 65536;
    slow.NotReadyMs = 600000;
    Load("dvd+rw", slow);
    Burner->SetSpeed(0, 3324); // the slowest DVD+RW speed
    Rec->ClearTrace();
    ASSERT_TRUE(Burner->EraseDisc(false));

    ASSERT_TRUE(PollUntil([&] { return CountOf(op::ReadDiscInformation) > 0; }));
    EXPECT_EQ(Burner->GetState(), 2) << "while the drive formats";
    slow.NotReadyMs = 0;
    Rec->Reconfigure(slow);
    ASSERT_TRUE(PollUntil([&] { return Burner->GetState() == 3; }));
    EXPECT_LT(CountOf(op::Write10), 2048) << "while the start of the disc is overwritten";
    slow.Throttle = false;
    Rec->Reconfigure(slow);
    ASSERT_TRUE(WaitForEraseMessage());

    EXPECT_EQ(Result, 0);
    ExpectJobEnded();
    EXPECT_EQ(CountOf(op::Write10), 2048);
}

// The erase cannot be aborted: the window shows the abort until the job ends, the job
// completes as if nothing happened, and the abort is the error left pending.
TEST_F(EraseTest, AbortIsShownButDoesNotStopTheErase) {
    Load("cd-rw", ReadyOptions());
    Rec->InjectFault(NotReadyUntilCleared(op::ReadDiscInformation));
    ASSERT_TRUE(Burner->EraseDisc(true));
    ASSERT_TRUE(PollUntil([&] { return CountOf(op::ReadDiscInformation) > 0; }));

    Burner->Abort();
    EXPECT_EQ(Burner->GetState(), 7);
    Rec->ClearFaults();
    ASSERT_TRUE(WaitForEraseMessage());

    EXPECT_EQ(Result, 0);
    ExpectJobEnded();
    EXPECT_EQ(Burner->GetErrorText(), "Aborted by user");
}

// ---------------------------------------------------------------------------------------
// A drive that the system or another program holds.

// The recorder cannot be held by anybody else, so the refusal itself is not reached here; the
// text it leaves is the burn's, and it names the system's reason on one line.
TEST(EraseDriveInUse, RefusalTextNamesTheReasonOnOneLine) {
    std::string text = DriveInUseText(EBUSY);
    EXPECT_NE(text.find(TransportErrorText(EBUSY)), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    EXPECT_EQ(text.rfind("The drive is in use", 0), 0u) << text;
}

} // namespace
