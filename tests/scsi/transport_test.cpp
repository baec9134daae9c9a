// The transport: commands before a scan or after a bad selection, the sense it keeps from a
// failed command and the class of its outcome, the handle it keeps open or closes, the
// command trace, and the test hook.
#include "scsi/command_trace.h"
#include "scsi/transport.h"
#include "sense_text.h"
#include "virtual_drive_fixture.h"
#include "wire/opcodes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
// True for an empty range as well.
bool AllZero(const uint8_t *p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i])
            return false;
    return true;
}
} // namespace

// The device record was never filled by a scan. Both the raw request and a wrapper must fail and
// leave the earlier sense code and sense bytes as they were, unlike a command that fails when the
// device is opened, which clears the sense bytes.
TEST(Transport, CommandsBeforeAnyScanFailWithoutSideEffects) {
    auto dev = std::make_unique<TSCSIDevice>();
    dev->LastSenseCode = SenseWord(sense::MediumNotPresent);
    dev->Sense[12] = sense::InvalidFieldInCdb.Asc;
    TSCSIRequest req{};
    // The request is zeroed, so these six bytes form a TEST UNIT READY.
    req.CDBLen = 6;
    EXPECT_EQ(ExecuteCommand(*dev, req), SS_ERR);
    EXPECT_EQ(req.Status, SS_ERR);
    EXPECT_FALSE(TestUnitReady(*dev));
    EXPECT_EQ(dev->LastSenseCode, SenseWord(sense::MediumNotPresent));
    EXPECT_EQ(dev->Sense[12], sense::InvalidFieldInCdb.Asc);
}

using TransportTest = VirtualDriveTest;

TEST_F(TransportTest, OutOfRangeSelectionRefusesEveryCommandUntilTheNextSelection) {
    Load("cd-r");
    // Indexes start at 0, so the count itself is the first one out of range.
    EXPECT_FALSE(SelectDevice(*Dev, GetDeviceCount(*Dev)));
    // 255 marks that no device is selected. The commands below are refused on the host, which is
    // why the trace stays empty.
    EXPECT_EQ(Dev->HostAdapter, 255);
    EXPECT_FALSE(TestUnitReady(*Dev));
    EXPECT_FALSE(Inquiry(*Dev, Dev->IOBuffer));
    EXPECT_TRUE(Trace().empty());

    EXPECT_TRUE(SelectDevice(*Dev, 0));
    // Drops whatever the selection itself sent, so that the count below covers one command only.
    Rec->ClearTrace();
    EXPECT_TRUE(TestUnitReady(*Dev));
    EXPECT_EQ(Trace().size(), 1u);
}

// A fault and what the device record must hold after it. The fault's opcode is a placeholder that
// the test replaces with TEST UNIT READY.
struct TSenseCase {
    const char *Name;
    vdrive::TFault Fault;
    bool TargetBusy;
    uint16_t LastSenseCode; // expected, starting from 0x1111
};

class SenseRules : public VirtualDriveTest, public ::testing::WithParamInterface<TSenseCase> {};

TEST_P(SenseRules, FailedCommandsKeepTheirReasonInTheDeviceRecord) {
    Load("cd-r");
    // A value that none of the injected senses produces, so a case that expects 0x1111 proves the
    // field was left alone.
    Dev->LastSenseCode = 0x1111;
    vdrive::TFault fault = GetParam().Fault;
    fault.Opcode = op::TestUnitReady;
    Rec->InjectFault(fault);
    EXPECT_FALSE(TestUnitReady(*Dev));
    EXPECT_EQ(Dev->TargetBusy, GetParam().TargetBusy);
    EXPECT_EQ(Dev->LastSenseCode, GetParam().LastSenseCode);
    EXPECT_FALSE(Dev->TransportFailed);
    // A busy answer carries no sense data, so the bytes are compared only for a check condition.
    // This is the fixed format: key in the low half of byte 2, additional code in byte 12, its
    // qualifier in byte 13.
    if (fault.Status == StatusCheckCondition) {
        EXPECT_EQ(Dev->Sense[2] & 0x0F, fault.Sense.Key);
        EXPECT_EQ(Dev->Sense[12], fault.Sense.Asc);
        EXPECT_EQ(Dev->Sense[13], fault.Sense.Ascq);
    }

    // The next command completes: sense all zero, the last sense code stays.
    EXPECT_TRUE(TestUnitReady(*Dev));
    EXPECT_TRUE(AllZero(Dev->Sense, sizeof Dev->Sense));
    EXPECT_FALSE(Dev->TargetBusy);
    EXPECT_EQ(Dev->LastSenseCode, GetParam().LastSenseCode);
}

// Busy sets only the flag and keeps the old code. AscZero has key 5 but a zero additional code,
// and that too leaves the last sense code at 0x1111. The other rows replace it with their own.
INSTANTIATE_TEST_SUITE_P(
    Transport, SenseRules,
    ::testing::Values(
        TSenseCase{"Busy", {-1, -1, 1, StatusBusy, {}}, true, 0x1111},
        TSenseCase{"NotReady",
                   {-1, -1, 1, StatusCheckCondition, sense::NotReady},
                   false,
                   SenseWord(sense::NotReady)},
        TSenseCase{"WriteError",
                   {-1, -1, 1, StatusCheckCondition, sense::WriteError},
                   false,
                   SenseWord(sense::WriteError)},
        TSenseCase{"AscZero", {-1, -1, 1, StatusCheckCondition, {0x5, 0x00, 0x00}}, false, 0x1111},
        TSenseCase{"MediumNotPresent",
                   {-1, -1, 1, StatusCheckCondition, sense::MediumNotPresent},
                   false,
                   SenseWord(sense::MediumNotPresent)}),
    [](const auto &p) { return std::string(p.param.Name); });

// A fault and the class LastOutcome must give for it. As in TSenseCase, the test fills in the
// opcode.
struct TOutcomeCase {
    const char *Name;
    vdrive::TFault Fault;
    TOutcome Expected;
};

class LastOutcomeRules : public VirtualDriveTest,
                         public ::testing::WithParamInterface<TOutcomeCase> {};

// The class is told from the device record alone, and the next completed command clears it.
TEST_P(LastOutcomeRules, ClassesTheAnswerOfTheLastCommand) {
    Load("cd-r");
    vdrive::TFault fault = GetParam().Fault;
    fault.Opcode = op::TestUnitReady;
    Rec->InjectFault(fault);
    EXPECT_FALSE(TestUnitReady(*Dev));
    EXPECT_EQ(int(LastOutcome(*Dev)), int(GetParam().Expected));
    EXPECT_TRUE(TestUnitReady(*Dev));
    EXPECT_EQ(int(LastOutcome(*Dev)), int(TOutcome::Good));
}

// A fault that answers one command and is then used up, as the test needs its second command to
// complete.
vdrive::TFault Answer(TSenseCode s, uint8_t status = StatusCheckCondition) {
    return {-1, -1, 1, status, s};
}

// Count stays at its default. The test relies on that being a single command, because the next
// TEST UNIT READY has to succeed.
vdrive::TFault Vanished() {
    vdrive::TFault f;
    f.Unreachable = true;
    return f;
}

// LongWrite and BecomingReady share the not-ready sense key and are told apart by their additional
// codes. NoSense is a check condition without a reason: the command still counts as failed, and
// its class is Other.
INSTANTIATE_TEST_SUITE_P(
    Transport, LastOutcomeRules,
    ::testing::Values(
        TOutcomeCase{"Unreachable", Vanished(), TOutcome::ReachedNothing},
        TOutcomeCase{"Busy", Answer({}, StatusBusy), TOutcome::Busy},
        TOutcomeCase{"LongWrite", Answer(sense::LongWriteInProgress), TOutcome::NotReady},
        TOutcomeCase{"BecomingReady", Answer(sense::BecomingReady), TOutcome::BecomingReady},
        TOutcomeCase{"Reset", Answer(sense::PowerOnReset), TOutcome::UnitAttention},
        TOutcomeCase{"WriteError", Answer(sense::WriteError), TOutcome::MediumError},
        TOutcomeCase{"InvalidField", Answer(sense::InvalidFieldInCdb), TOutcome::Refused},
        TOutcomeCase{"NoSense", Answer(sense::NoSense), TOutcome::Other}),
    [](const auto &p) { return std::string(p.param.Name); });

TEST(LastOutcome, CommandRefusedBeforeAnyScanDidNotComplete) {
    auto dev = std::make_unique<TSCSIDevice>();
    // Stands for an earlier command that completed. The refusal must not leave this flag to make
    // the refused command look good.
    dev->CommandCompleted = true;
    EXPECT_FALSE(TestUnitReady(*dev));
    EXPECT_NE(int(LastOutcome(*dev)), int(TOutcome::Good));
}

TEST_F(TransportTest, HandleStaysOpenOnlyWhenCloseAfterCommandIsOff) {
    Load("dvd+rw");
    Dev->CloseAfterCommand = false;
    ASSERT_TRUE(TestUnitReady(*Dev));
    TDeviceHandle first = Dev->Handle;
    EXPECT_NE(first, InvalidDeviceHandle);
    ASSERT_TRUE(TestUnitReady(*Dev));
    // The same handle shows that the second command reused the open device.
    EXPECT_EQ(Dev->Handle, first);

    // The handle is still open from the commands above. The next command closes it when it ends,
    // and the one after that has to open the device anew and close it again.
    Dev->CloseAfterCommand = true;
    ASSERT_TRUE(TestUnitReady(*Dev));
    EXPECT_EQ(Dev->Handle, InvalidDeviceHandle);
    ASSERT_TRUE(TestUnitReady(*Dev));
    EXPECT_EQ(Dev->Handle, InvalidDeviceHandle);
    // Closing a device that is already closed leaves the handle invalid.
    CloseDevice(*Dev);
    EXPECT_EQ(Dev->Handle, InvalidDeviceHandle);
}

TEST_F(TransportTest, DeviceThatCannotBeOpenedFailsWithEmptySense) {
    Load("cd-r");
    std::snprintf(Dev->DevicePath, sizeof Dev->DevicePath, "%s",
                  (Dir / "no-such-device").string().c_str());
    // Without an open handle the next command has to open the device by the new path.
    Dev->Handle = InvalidDeviceHandle;
    // Old sense that must be gone afterwards, or it would pass for the reason of this failure.
    Dev->Sense[12] = sense::InvalidFieldInCdb.Asc;
    EXPECT_FALSE(TestUnitReady(*Dev));
    EXPECT_TRUE(Dev->TransportFailed);
    EXPECT_NE(Dev->TransportError, 0);
    EXPECT_TRUE(AllZero(Dev->Sense, sizeof Dev->Sense));
    EXPECT_FALSE(Dev->TargetBusy);
    EXPECT_EQ(Dev->Handle, InvalidDeviceHandle);
}

namespace {
// Shared by the whole file, so a test clears it before it installs the sink. Each line is copied
// into a string of its own.
std::vector<std::string> TraceLines;
void CollectTrace(const char *line) { TraceLines.emplace_back(line); }
} // namespace

TEST_F(TransportTest, TraceShowsEveryCommandWithItsOutcome) {
    Load("cd-r");
    TraceLines.clear();
    SetCommandTraceSink(CollectTrace);
    GetConfiguration(*Dev, Dev->Configuration, 114, 0);
    uint8_t sector[2048] = {};
    // The disc is blank, so its next writable address is 0. Block 100 (0x64) is refused with
    // 05/21/02.
    Write10(*Dev, 100, 1, sector, sizeof sector); // not the next writable address
    Rec->InjectFault({op::TestUnitReady, -1, 1, StatusBusy, {}});
    TestUnitReady(*Dev);
    // The sink goes before the checks, so a failing assertion cannot leave it installed. The
    // command after it must add no fourth line.
    SetCommandTraceSink(nullptr);
    TestUnitReady(*Dev);

    ASSERT_EQ(TraceLines.size(), 3u);
    EXPECT_EQ(TraceLines[0],
              "scsi: GET CONFIGURATION 46 02 00 00 00 00 00 00 72 00 in 114 -> good");
    EXPECT_EQ(TraceLines[1],
              "scsi: WRITE(10) 2a 00 00 00 00 64 00 00 01 00 out 2048 -> check 05/21/02");
    EXPECT_EQ(TraceLines[2], "scsi: TEST UNIT READY 00 00 00 00 00 00 none 0 -> failed");
}

TEST(CommandTrace, FormatsDescriptorSenseAndUndeliveredCommands) {
    TSCSIRequest req{};
    req.CDBLen = 6;
    req.Flags = FlagsNoData;
    req.Status = SS_ERR;
    req.TargStat = StatusCheckCondition;
    // Descriptor format: key, additional code and qualifier sit in bytes 1 to 3, not in bytes 2,
    // 12 and 13 as in the fixed format.
    const uint8_t descriptor[] = {0x72, 0x02, 0x3A, 0x00};
    std::memcpy(req.SenseArea, descriptor, sizeof descriptor);
    EXPECT_EQ(FormatCommandTrace(req, true),
              "scsi: TEST UNIT READY 00 00 00 00 00 00 none 0 -> check 02/3a/00");
    // The second argument says whether the command was delivered. When it was not, the sense in
    // the request is ignored.
    EXPECT_EQ(FormatCommandTrace(req, false),
              "scsi: TEST UNIT READY 00 00 00 00 00 00 none 0 -> failed");
}

// The name comes from the operation code; a code the table does not know shows its bytes alone.
TEST(CommandTrace, NamesTheCommandItKnows) {
    struct TCase {
        std::vector<uint8_t> Cdb;
        uint8_t Flags;
        uint32_t Length;
        const char *Line;
    };
    const TCase cases[] = {
        {{0x12, 0, 0, 0, 0x24, 0},
         FlagsDataIn,
         36,
         "scsi: INQUIRY 12 00 00 00 24 00 in 36 -> good"},
        {{0x5b, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0},
         FlagsNoData,
         0,
         "scsi: CLOSE TRACK/SESSION 5b 01 02 00 00 00 00 00 00 00 none 0 -> good"},
        {{0xbf, 0, 0, 0, 0, 0, 0, 0x0f, 0, 0x16, 0, 0},
         FlagsDataOut,
         22,
         "scsi: SEND DVD STRUCTURE bf 00 00 00 00 00 00 0f 00 16 00 00 out 22 -> good"},
        {{0xa3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         FlagsDataOut,
         12,
         "scsi: SEND KEY a3 00 00 00 00 00 00 00 00 00 00 00 out 12 -> good"},
        {{0x88, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
         FlagsDataIn,
         2048,
         "scsi: 88 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 in 2048 -> good"},
        {{0xff, 0x01, 0, 0, 0, 0, 0, 0, 0, 0},
         FlagsNoData,
         0,
         "scsi: ff 01 00 00 00 00 00 00 00 00 none 0 -> good"},
    };
    for (const TCase &c : cases) {
        TSCSIRequest req{};
        // Caps the copy at 16 bytes, the length of the longest row here.
        req.CDBLen = uint8_t(std::min<size_t>(c.Cdb.size(), 16));
        std::memcpy(req.CDB, c.Cdb.data(), req.CDBLen);
        req.Flags = c.Flags;
        req.BufLen = c.Length;
        req.Status = SS_COMP;
        EXPECT_EQ(FormatCommandTrace(req, true), c.Line);
    }
}

// The hook path is a test's stand-in drive: without a hook it opens no device.
TEST(Transport, HookPathOpensOnlyWhileAHookIsInstalled) {
    TDeviceHandle h = InvalidDeviceHandle;
    int err = 0;
    EXPECT_FALSE(TransportOpenDevice("hook:drive", &h, &err));
    EXPECT_EQ(h, InvalidDeviceHandle);
    EXPECT_NE(err, 0);

    int calls = 0;
    // The hook captures a local by reference, so it has to be removed before this test returns.
    SetTransportHook([&calls](TTransportCall &call) {
        ++calls;
        call.Delivered = true;
    });
    ASSERT_TRUE(TransportOpenDevice("hook:drive", &h, &err));
    TTransportCall call;
    TransportSend("hook:drive", h, call);
    EXPECT_TRUE(call.Delivered);
    EXPECT_TRUE(TransportClose("hook:drive", h));
    SetTransportHook(nullptr);
    // Only the send reaches the hook; opening and closing do not call it.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(TransportOpenDevice("hook:drive", &h, &err));
}

// The prefix alone picks the backend: the recorder and the hook each get the command sent to
// their path and sit at 0:0:0; a path that only holds a prefix further on is the system's.
TEST_F(TransportTest, EachPathReachesTheBackendOfItsPrefix) {
    Load("dvd+rw");
    int hookCalls = 0;
    SetTransportHook([&hookCalls](TTransportCall &call) {
        ++hookCalls;
        call.Delivered = true;
    });
    // A file system path whose last part begins with the recorder's prefix. No such file exists,
    // so the open fails.
    const std::string notPrefix = (Dir / "virtual:dvd+rw:disc.img").string();
    struct {
        std::string Path;
        bool Opens;
        int HookCalls;
        size_t RecorderCommands;
    } cases[] = {{Spec, true, 0, 1}, {"hook:drive", true, 1, 0}, {notPrefix, false, 0, 0}};
    for (const auto &c : cases) {
        hookCalls = 0;
        Rec->ClearTrace();
        TDeviceHandle h = InvalidDeviceHandle;
        int err = 0;
        ASSERT_EQ(TransportOpenDevice(c.Path.c_str(), &h, &err), c.Opens) << c.Path;
        if (!c.Opens) {
            EXPECT_NE(err, 0) << c.Path;
            continue;
        }
        uint8_t cdb[6] = {op::TestUnitReady};
        TTransportCall call;
        call.Cdb = cdb;
        call.CdbLength = sizeof cdb;
        TransportSend(c.Path.c_str(), h, call);
        EXPECT_TRUE(call.Delivered) << c.Path;
        // Starting from 7 shows that the query really writes the zeros.
        uint8_t host = 7, target = 7, lun = 7;
        EXPECT_TRUE(TransportQueryAddress(c.Path.c_str(), h, &host, &target, &lun)) << c.Path;
        // The bytes are added as int, so the sum cannot wrap and is 0 only when all three are 0.
        EXPECT_EQ(host + target + lun, 0) << c.Path;
        EXPECT_TRUE(TransportClose(c.Path.c_str(), h)) << c.Path;
        EXPECT_EQ(hookCalls, c.HookCalls) << c.Path;
        // One entry for the recorder's path means that open, address query and close leave no
        // trace.
        EXPECT_EQ(Trace().size(), c.RecorderCommands) << c.Path;
    }
    SetTransportHook(nullptr);
}
