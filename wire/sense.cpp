// Sense decoding and the T10 texts of sense keys and additional sense codes.
#include "wire/sense.h"

#include "wire/bytes.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {
// One row of the lookup table. Text points at a string literal, so the pointer AdditionalSenseText
// hands out stays valid for the whole run and nobody frees it.
struct TSenseText {
    uint8_t Asc;
    uint8_t Ascq;
    const char *Text;
};

// The sense key is the index, so the order is fixed. All 16 slots must stay filled: a missing one
// would be a null pointer, which ExplainSense would turn into a std::string.
constexpr const char *KeyNames[16] = {
    "NO SENSE",       "RECOVERED ERROR", "NOT READY",      "MEDIUM ERROR",
    "HARDWARE ERROR", "ILLEGAL REQUEST", "UNIT ATTENTION", "DATA PROTECT",
    "BLANK CHECK",    "VENDOR SPECIFIC", "COPY ABORTED",   "ABORTED COMMAND",
    "EQUAL",          "VOLUME OVERFLOW", "MISCOMPARE",     "COMPLETED",
};

// ASC/ASCQ descriptions as T10 publishes them, the ones an optical drive answers with.
constexpr TSenseText Texts[] = {
    {0x00, 0x00, "no additional sense information"},
    {0x04, 0x00, "logical unit not ready, cause not reportable"},
    {0x04, 0x01, "logical unit is in process of becoming ready"},
    {0x04, 0x02, "logical unit not ready, initializing command required"},
    {0x04, 0x03, "logical unit not ready, manual intervention required"},
    {0x04, 0x04, "logical unit not ready, format in progress"},
    {0x04, 0x07, "logical unit not ready, operation in progress"},
    {0x04, 0x08, "logical unit not ready, long write in progress"},
    {0x09, 0x00, "track following error"},
    {0x09, 0x01, "tracking servo failure"},
    {0x09, 0x02, "focus servo failure"},
    {0x09, 0x03, "spindle servo failure"},
    {0x0C, 0x00, "write error"},
    {0x0C, 0x07, "write error - recovery needed"},
    {0x0C, 0x08, "write error - recovery failed"},
    {0x0C, 0x09, "write error - loss of streaming"},
    {0x11, 0x00, "unrecovered read error"},
    {0x11, 0x05, "L-EC uncorrectable error"},
    {0x11, 0x06, "CIRC unrecovered error"},
    {0x1A, 0x00, "parameter list length error"},
    {0x20, 0x00, "invalid command operation code"},
    {0x21, 0x00, "logical block address out of range"},
    {0x21, 0x02, "invalid address for write"},
    {0x21, 0x03, "invalid write crossing layer jump"},
    {0x24, 0x00, "invalid field in CDB"},
    {0x26, 0x00, "invalid field in parameter list"},
    {0x26, 0x01, "parameter not supported"},
    {0x26, 0x02, "parameter value invalid"},
    {0x27, 0x00, "write protected"},
    {0x28, 0x00, "not ready to ready change, medium may have changed"},
    {0x29, 0x00, "power on, reset, or bus device reset occurred"},
    {0x2A, 0x01, "mode parameters changed"},
    {0x2C, 0x00, "command sequence error"},
    {0x30, 0x00, "incompatible medium installed"},
    {0x30, 0x01, "cannot read medium - unknown format"},
    {0x30, 0x02, "cannot read medium - incompatible format"},
    {0x30, 0x04, "cannot write medium - unknown format"},
    {0x30, 0x05, "cannot write medium - incompatible format"},
    {0x30, 0x06, "cannot format medium - incompatible medium"},
    {0x30, 0x08, "cannot write - application code mismatch"},
    {0x30, 0x09, "current session not fixated for append"},
    {0x30, 0x10, "medium not formatted"},
    {0x31, 0x00, "medium format corrupted"},
    {0x31, 0x01, "format command failed"},
    {0x39, 0x00, "saving parameters not supported"},
    {0x3A, 0x00, "medium not present"},
    {0x3A, 0x01, "medium not present - tray closed"},
    {0x3A, 0x02, "medium not present - tray open"},
    {0x44, 0x00, "internal target failure"},
    {0x51, 0x00, "erase failure"},
    {0x51, 0x01, "erase failure - incomplete erase operation detected"},
    {0x53, 0x02, "medium removal prevented"},
    {0x57, 0x00, "unable to recover table-of-contents"},
    {0x5A, 0x01, "operator medium removal request"},
    {0x63, 0x00, "end of user area encountered on this track"},
    {0x63, 0x01, "packet does not fit in available space"},
    {0x64, 0x00, "illegal mode for this track"},
    {0x64, 0x01, "invalid packet size"},
    {0x72, 0x00, "session fixation error"},
    {0x72, 0x01, "session fixation error writing lead-in"},
    {0x72, 0x02, "session fixation error writing lead-out"},
    {0x72, 0x03, "session fixation error - incomplete track in session"},
    {0x72, 0x04, "empty or partially written reserved track"},
    {0x72, 0x05, "no more track reservations allowed"},
    {0x73, 0x00, "CD control error"},
    {0x73, 0x02, "power calibration area is full"},
    {0x73, 0x03, "power calibration area error"},
    {0x73, 0x04, "program memory area update failure"},
    {0x73, 0x05, "program memory area is full"},
};
} // namespace

// The caller provides room for FixedSenseLength bytes, and all of them are overwritten.
// DecodeSense gets the same code back as long as the key fits in four bits.
void EncodeFixedSense(TSenseCode s, int progress, uint8_t *out) {
    // Clearing first leaves the unset fields at zero, and without a progress value bytes 15-17
    // too, so no stale SKSV bit shows.
    std::fill(out, out + FixedSenseLength, uint8_t(0));
    out[0] = 0x70;
    out[2] = s.Key;
    // The additional length counts the bytes after byte 7: 18 - 8 = 10, for bytes 8 to 17.
    out[7] = FixedSenseLength - 8;
    out[12] = s.Asc;
    out[13] = s.Ascq;
    // A negative progress such as -1 means there is none to report. The upper bound keeps the cast
    // below from wrapping: 65536 would become 0.
    if (progress >= 0 && progress <= 0xFFFF) {
        out[15] = 0x80; // SKSV: bytes 16-17 hold the progress
        PutBE16(out + 16, uint16_t(progress));
    }
}

TSenseCode DecodeSense(const uint8_t *bytes, size_t length) {
    // A null pointer or an index past length reads as zero, so truncated sense is harmless to
    // index: 8 bytes of fixed format still give the key, with ASC and ASCQ 0.
    auto at = [&](size_t i) -> uint8_t { return bytes && i < length ? bytes[i] : 0; };
    // Bit 7 is not part of the response code; in fixed format it is the VALID flag, so F0h must be
    // read like 70h.
    uint8_t code = at(0) & 0x7F;
    if (code == 0x72 || code == 0x73)
        return {uint8_t(at(1) & 0x0F), at(2), at(3)};
    // The upper bits of byte 2 are flags in fixed format, hence the mask: 25h gives key 5. Empty
    // sense also takes this path and yields 00/00/00.
    return {uint8_t(at(2) & 0x0F), at(12), at(13)};
}

const char *SenseKeyName(uint8_t key) {
    // DecodeSense never yields a key above 0Fh, but ExplainSense passes on whatever byte its
    // caller gives, so the bound is needed.
    return key < std::size(KeyNames) ? KeyNames[key] : "UNKNOWN SENSE KEY";
}

const char *AdditionalSenseText(uint8_t asc, uint8_t ascq) {
    // Both bytes must match; there is no fallback to the ASC alone. 3A/05 finds nothing although
    // 3A/00 is listed.
    for (const TSenseText &t : Texts)
        if (t.Asc == asc && t.Ascq == ascq)
            return t.Text;
    return nullptr;
}

std::string SenseCodeText(TSenseCode s) {
    char code[32];
    // Each code is one byte and prints as exactly two digits, so the text is always 16 characters
    // plus the terminator and fits the buffer.
    std::snprintf(code, sizeof code, "(sense %02x/%02x/%02x)", s.Key, s.Asc, s.Ascq);
    return code;
}

// An unlisted pair still gives a full line: 05/24/01 becomes "ILLEGAL REQUEST: vendor or unknown
// additional sense code (sense 05/24/01)".
std::string ExplainSense(uint8_t key, uint8_t asc, uint8_t ascq) {
    const char *text = AdditionalSenseText(asc, ascq);
    std::string line = SenseKeyName(key);
    line += ": ";
    // The null check is required, since appending a null pointer to a std::string is undefined.
    line += text ? text : "vendor or unknown additional sense code";
    line += " ";
    // The braces fill TSenseCode by position, so this depends on its fields staying in the order
    // Key, Asc, Ascq.
    return line + SenseCodeText({key, asc, ascq});
}
