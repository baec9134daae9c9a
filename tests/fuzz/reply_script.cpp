// Scripted replies: reading one per command, and writing one from a call a drive answered.
#include "reply_script.h"

#include "wire/bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
// Two directions of one byte format: Answer turns the next script bytes into the outcome of a
// call, and AppendReply writes a finished call as such bytes. Answer reads through Byte, Number
// and Take, which advance the shared cursor Pos, so the order of its reads is the format.
// AppendReply leaves ExplicitResidual clear, and the reader then works the residual out from the
// data count.
constexpr uint8_t StatusMask = 0x03, Undelivered = 3, ExplicitResidual = 0x04;
// Indexed by the low two outcome bits; the value 3 has no entry, so Answer must return for
// Undelivered before the lookup.
constexpr uint8_t Statuses[] = {StatusGood, StatusCheckCondition, StatusBusy};
constexpr size_t MaxSense = sizeof(TTransportCall{}.Sense);
} // namespace

// Past the end it yields 0, so a script of the single byte 1 reads as CHECK CONDITION without
// sense or data.
uint8_t TReplyScript::Byte() { return Pos < Size ? Data[Pos++] : 0; }

uint32_t TReplyScript::Number(int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | Byte();
    return v;
}

// Pos never exceeds Size, which keeps the subtraction from wrapping. The result points into the
// script itself.
const uint8_t *TReplyScript::Take(size_t wanted, size_t *got) {
    *got = std::min(wanted, Size - Pos);
    const uint8_t *at = Data + Pos;
    Pos += *got;
    return at;
}

void TReplyScript::Answer(TTransportCall &call) {
    if (Pos >= Size) {
        call.Delivered = false;
        call.OsError = EIO;
        return;
    }
    const uint8_t outcome = Byte();
    size_t senseLength = 0, count = 0;
    const uint8_t *sense = Take(Byte() % (MaxSense + 1), &senseLength);
    const uint8_t *data = Take(Number(2), &count);
    const bool in = call.Direction == TDataDirection::In && call.Data != nullptr;
    const uint32_t length = in ? call.DataLength : 0;
    const size_t taken = std::min<size_t>(count, length);
    const uint32_t residual =
        outcome & ExplicitResidual ? std::min(Number(4), length) : length - uint32_t(taken);
    // Tested only after the whole reply is consumed, so that the next one starts at its own first
    // byte.
    if ((outcome & StatusMask) == Undelivered) {
        call.Delivered = false;
        call.OsError = EIO;
        return;
    }
    call.Delivered = true;
    call.ScsiStatus = Statuses[outcome & StatusMask];
    std::memcpy(call.Sense, sense, senseLength);
    call.SenseLength = uint8_t(senseLength);
    if (taken > 0)
        std::memcpy(call.Data, data, taken);
    call.Residual = residual;
    // With a 36-byte transfer and 20 data bytes, an explicit residual of 0 claims 16 bytes that
    // were never copied.
    if (call.ScsiStatus == StatusGood && residual < length - taken)
        Overclaimed = true;
}

void AppendReply(const TTransportCall &call, std::vector<uint8_t> &script) {
    uint8_t status = call.ScsiStatus == StatusGood             ? 0
                     : call.ScsiStatus == StatusCheckCondition ? 1
                                                               : 2;
    script.push_back(call.Delivered ? status : Undelivered);
    const uint8_t senseLength = std::min<uint8_t>(call.SenseLength, MaxSense);
    script.push_back(senseLength);
    script.insert(script.end(), call.Sense, call.Sense + senseLength);
    const bool in = call.Direction == TDataDirection::In && call.Data != nullptr;
    // A 2048-byte transfer with residual 2012 records 36 bytes. The inner minimum prevents
    // wrapping; the cap fits the two-byte count.
    const uint32_t count =
        in ? std::min<uint32_t>(call.DataLength - std::min(call.Residual, call.DataLength), 0xFFFF)
           : 0;
    uint8_t word[2];
    PutBE16(word, uint16_t(count));
    script.insert(script.end(), word, word + 2);
    const uint8_t *data = static_cast<const uint8_t *>(call.Data);
    if (count > 0)
        script.insert(script.end(), data, data + count);
}
