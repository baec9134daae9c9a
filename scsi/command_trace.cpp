// The command trace: one line per command sent, to the sink a front end installs.
#include "command_trace.h"

#include "wire/opcodes.h"
#include "wire/sense.h"

#include <atomic>
#include <cstdio>

namespace {
// Null means no trace. Atomic, so TraceCommand reads a whole pointer even if another thread is
// storing one.
std::atomic<TCommandTraceSink> Sink{nullptr};

const char *DirectionOf(uint8_t flags) {
    if (flags & SRB_DIR_IN)
        return "in";
    if (flags & SRB_DIR_OUT)
        return "out";
    return "none";
}
} // namespace

void SetCommandTraceSink(TCommandTraceSink sink) { Sink.store(sink); }

std::string FormatCommandTrace(const TSCSIRequest &req, bool delivered) {
    std::string line = "scsi:";
    if (const char *name = OpcodeInfo(req.CDB[0]).Name; name && req.CDBLen > 0)
        line = line + " " + name;
    char part[48];
    // The CDB field holds at most 16 bytes, so a larger CDBLen cannot make this read past it.
    for (int i = 0; i < req.CDBLen && i < 16; ++i) {
        std::snprintf(part, sizeof part, " %02x", req.CDB[i]);
        line += part;
    }
    std::snprintf(part, sizeof part, " %s %u -> ", DirectionOf(req.Flags), unsigned(req.BufLen));
    line += part;
    if (req.Status == SS_COMP) {
        // Sense is decoded only when the command reached the device and ended in CHECK CONDITION;
        // otherwise it is "failed". Key 5, code 24h, qualifier 0 prints "check 05/24/00".
        line += "good";
    } else if (delivered && req.TargStat == StatusCheckCondition) {
        TSenseCode s = DecodeSense(req.SenseArea, sizeof req.SenseArea);
        std::snprintf(part, sizeof part, "check %02x/%02x/%02x", s.Key, s.Asc, s.Ascq);
        line += part;
    } else {
        line += "failed";
    }
    return line;
}

void TraceCommand(const TSCSIRequest &req, bool delivered) {
    // One load serves both the test and the call. The text dies when the sink returns, so a sink
    // that keeps it must copy it.
    if (TCommandTraceSink sink = Sink.load())
        sink(FormatCommandTrace(req, delivered).c_str());
}
