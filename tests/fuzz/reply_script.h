// The byte form in which a fuzz input plays a drive: one reply after another, each answering
// the next command the host sends. A reply is
//
//   outcome   1 byte: bits 1-0 the status (0 GOOD, 1 CHECK CONDITION, 2 BUSY, 3 never
//             delivered), bit 2 set when a residual follows the data
//   sense     1 byte length L (taken modulo 33), then L sense bytes
//   data      2 bytes big-endian count N, then N bytes, the start of a data-in transfer (cut
//             to the transfer length; ignored for other commands)
//   residual  4 bytes big-endian, when bit 2 says so (cut to the transfer length); else the
//             bytes the data left out
//
// A reply cut short by the end of the input keeps what it has; a command that finds no byte
// left never reaches the drive.
#pragma once
#include "wire/transport_call.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TReplyScript {
  public:
    TReplyScript(const uint8_t *data, size_t size) : Data(data), Size(size) {}
    // Fills the call as a drive and its transport would.
    void Answer(TTransportCall &call);
    // False once a completed reply claimed more data than it carried: the bytes between are
    // whatever the buffer held, and no host can tell them from data.
    bool Truthful() const { return !Overclaimed; }

  private:
    uint8_t Byte();
    uint32_t Number(int bytes);
    // The next bytes, at most wanted of them; *got says how many there are.
    const uint8_t *Take(size_t wanted, size_t *got);
    const uint8_t *Data;
    size_t Size;
    size_t Pos = 0;
    bool Overclaimed = false;
};

// Appends the reply that this completed call got, so that a script replays it.
void AppendReply(const TTransportCall &call, std::vector<uint8_t> &script);
