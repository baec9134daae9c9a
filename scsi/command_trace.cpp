#include "command_trace.h"

#include <atomic>
#include <cstdio>

namespace {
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
    char part[48];
    for (int i = 0; i < req.CDBLen && i < 16; ++i) {
        std::snprintf(part, sizeof part, " %02x", req.CDB[i]);
        line += part;
    }
    std::snprintf(part, sizeof part, " %s %u -> ", DirectionOf(req.Flags), unsigned(req.BufLen));
    line += part;
    if (req.Status == SS_COMP) {
        line += "good";
    } else if (delivered && req.TargStat == StatusCheckCondition) {
        const uint8_t *s = req.SenseArea;
        // Descriptor-format sense (72h/73h) keeps key, ASC and ASCQ in bytes 1-3 [SPC-3 4.5.2].
        bool descriptor = (s[0] & 0x7F) == 0x72 || (s[0] & 0x7F) == 0x73;
        uint8_t key = descriptor ? s[1] & 0x0F : s[2] & 0x0F;
        uint8_t asc = descriptor ? s[2] : s[12];
        uint8_t ascq = descriptor ? s[3] : s[13];
        std::snprintf(part, sizeof part, "check %02x/%02x/%02x", key, asc, ascq);
        line += part;
    } else {
        line += "failed";
    }
    return line;
}

void TraceCommand(const TSCSIRequest &req, bool delivered) {
    if (TCommandTraceSink sink = Sink.load())
        sink(FormatCommandTrace(req, delivered).c_str());
}
