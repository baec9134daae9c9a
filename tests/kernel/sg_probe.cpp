// Runs inside the kernel-test VM: talks to every drive that the Linux backend finds through
// os::Open / os::Send alone and prints one "key: value" line per fact, for kernel-tests.sh.
#include "scsi/os_backend.h"
#include "wire/opcodes.h"
#include "wire/sense.h"

#include <cstdio>
#include <string>

namespace {

// Prints the candidate drives, then probes each of them and each path given as an argument. Probe
// sends its commands through Command and has Outcome put the results into words; a failed command
// does not end the probe, but a failed open does. Outcome looks at delivery first, because status
// and sense mean nothing for a command that never arrived, and reports sense codes only for CHECK
// CONDITION with sense bytes.
std::string Outcome(const TTransportCall &call) {
    char text[64];
    if (!call.Delivered)
        std::snprintf(text, sizeof text, "failed (%s)", os::ErrorText(call.OsError).c_str());
    else if (call.ScsiStatus == StatusGood)
        std::snprintf(text, sizeof text, "good");
    else if (TSenseCode s = DecodeSense(call.Sense, call.SenseLength);
             call.ScsiStatus == StatusCheckCondition && call.SenseLength > 0)
        std::snprintf(text, sizeof text, "check %02x/%02x/%02x", s.Key, s.Asc, s.Ascq);
    else
        std::snprintf(text, sizeof text, "status %02x, %u sense bytes", call.ScsiStatus,
                      call.SenseLength);
    return text;
}

// The direction follows from the length: 0 means no data phase. The returned call still points at
// the caller's CDB and buffer, so both must outlive it.
TTransportCall Command(TDeviceHandle h, const uint8_t *cdb, void *data, uint32_t length) {
    TTransportCall call;
    call.Cdb = cdb;
    call.CdbLength = OpcodeInfo(cdb[0]).CdbLength;
    call.Direction = length ? TDataDirection::In : TDataDirection::None;
    call.Data = data;
    call.DataLength = length;
    call.TimeoutSeconds = 30;
    os::Send(h, call);
    return call;
}

void Probe(const std::string &path) {
    TDeviceHandle h = InvalidDeviceHandle;
    int error = 0;
    // Read-write is tried first, then read-only; the error printed is that of the second attempt.
    if (!os::Open(path.c_str(), true, &h, &error) && !os::Open(path.c_str(), false, &h, &error)) {
        std::printf("%s open: %s\n", path.c_str(), os::ErrorText(error).c_str());
        return;
    }
    uint8_t host = 0, target = 0, lun = 0;
    if (os::QueryAddress(path.c_str(), h, &host, &target, &lun))
        std::printf("%s address: %u:%u:%u\n", path.c_str(), host, target, lun);
    else
        std::printf("%s address: none\n", path.c_str());

    uint8_t reply[2048] = {};
    const uint8_t inquiry[6] = {op::Inquiry, 0, 0, 0, 36, 0};
    TTransportCall call = Command(h, inquiry, reply, 36);
    // The INQUIRY strings have fixed widths and no terminator, so the precisions bound them:
    // vendor in bytes 8-15, product in 16-31, revision in 32-35.
    std::printf("%s inquiry: %s type %u [%.8s|%.16s|%.4s]\n", path.c_str(), Outcome(call).c_str(),
                reply[0], reply + 8, reply + 16, reply + 32);

    const uint8_t testUnitReady[6] = {};
    std::printf("%s test unit ready: %s\n", path.c_str(),
                Outcome(Command(h, testUnitReady, nullptr, 0)).c_str());

    // GET CONFIGURATION, RT 2 from feature 0: the header's current profile (MMC-5 5.3.10).
    const uint8_t getConfiguration[10] = {op::GetConfiguration, 0x02, 0, 0, 0, 0, 0, 0, 16, 0};
    // Zeroed, so a command that returns no data prints profile 0000. Bytes 6 and 7 hold the
    // profile: 00 08 prints as 0008.
    uint8_t config[16] = {};
    call = Command(h, getConfiguration, config, sizeof config);
    std::printf("%s profile: %s %02x%02x\n", path.c_str(), Outcome(call).c_str(), config[6],
                config[7]);

    // READ (10) of LBA 16, where an ISO 9660 volume descriptor starts.
    const uint8_t read10[10] = {op::Read10, 0, 0, 0, 0, 16, 0, 0, 1, 0};
    call = Command(h, read10, reply, 2048);
    // An ISO 9660 descriptor has CD001 in bytes 1-5. The buffer is shared with INQUIRY and may
    // still hold its data, hence the dash unless the read was good.
    std::printf("%s read 16: %s %.5s residual %u\n", path.c_str(), Outcome(call).c_str(),
                call.Delivered && call.ScsiStatus == StatusGood
                    ? reinterpret_cast<const char *>(reply + 1)
                    : "-",
                call.Residual);
    std::printf("%s close: %s\n", path.c_str(), os::Close(h) ? "ok" : "failed");
}

} // namespace

int main(int argc, char **argv) {
    std::string list;
    for (const TScanCandidate &c : os::ScanCandidates())
        list += " " + c.Path;
    std::printf("candidates:%s\n", list.c_str());
    // A second scan, separate from the one printed above. A path given as an argument as well is
    // probed twice.
    for (const TScanCandidate &c : os::ScanCandidates())
        Probe(c.Path);
    for (int i = 1; i < argc; ++i)
        Probe(argv[i]);
    // The exit code does not depend on the probes; failures show only in the printed lines.
    return 0;
}
