// READ DISC INFORMATION [MMC-5 6.22.3.1] and READ TRACK INFORMATION [MMC-5 6.27.3] reply
// fields, read by the initiator and written by the recorder.
#pragma once
#include <cstddef>
#include <cstdint>

namespace disc_info {
// Byte 2: erasable b4, state of the last session b3-2, disc status b1-0.
enum Status : uint8_t { Blank = 0, Appendable = 1, Complete = 2, Other = 3 };
enum SessionState : uint8_t {
    EmptySession = 0,
    IncompleteSession = 1,
    DamagedSession = 2,
    CompleteSession = 3
};
inline constexpr uint8_t ErasableBit = 0x10;

inline constexpr uint8_t StatusOf(const uint8_t *info) { return info[2] & 0x03; }
inline constexpr uint8_t LastSessionOf(const uint8_t *info) { return (info[2] >> 2) & 0x03; }
inline constexpr bool IsErasable(const uint8_t *info) { return (info[2] & ErasableBit) != 0; }
inline constexpr uint8_t StatusByte(bool erasable, uint8_t lastSession, uint8_t status) {
    return uint8_t((erasable ? ErasableBit : 0) | (lastSession & 0x03) << 2 | (status & 0x03));
}

// Counts split over a low byte and a high byte: sessions (4, 9), first track of the last
// session (5, 10), last track of the last session (6, 11).
inline constexpr uint16_t SessionCountOf(const uint8_t *info) {
    return uint16_t(info[9] << 8 | info[4]);
}
inline constexpr uint16_t LastTrackOf(const uint8_t *info) {
    return uint16_t(info[11] << 8 | info[6]);
}
// Byte 7: URU b5, background format status b1-0 (3: complete).
inline constexpr uint8_t UnrestrictedUseBit = 0x20;
inline constexpr uint8_t BackgroundFormatComplete = 0x03;
} // namespace disc_info

namespace track_info {
// Byte 6: RT b7, Blank b6, Packet/Inc b5, FP b4, data mode b3-0; byte 7: LRA_V b1, NWA_V b0.
inline constexpr uint8_t ReservedBit = 0x80, BlankBit = 0x40, PacketBit = 0x20;
inline constexpr uint8_t LastRecordedValidBit = 0x02, NextWritableValidBit = 0x01;
// Big-endian 32-bit fields.
inline constexpr size_t TrackStart = 8, NextWritable = 12, FreeBlocks = 16, PacketSize = 20;
inline constexpr size_t TrackSize = 24, LastRecorded = 28;
// Track and session numbers split over a low byte and a high byte.
inline constexpr size_t TrackLow = 2, SessionLow = 3, TrackHigh = 32, SessionHigh = 33;
} // namespace track_info

namespace atip {
// Byte 6 of the ATIP reply (after the 4-byte header: byte 2 of the descriptor): bit 7 always
// set on a recordable disc, bit 6 (disc type) set for CD-RW.
inline constexpr size_t DiscTypeByte = 6;
inline constexpr uint8_t RecordableBit = 0x80, RewritableBit = 0x40;
} // namespace atip
