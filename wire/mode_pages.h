// Mode pages both sides read: their codes, the Write Parameters page 05h [MMC-5 7.5.4] and the
// CD/DVD Capabilities and Mechanical Status page 2Ah [MMC-3 6.3.11]. Offsets count from the
// page's first byte.
#pragma once
#include <cstddef>
#include <cstdint>

namespace mode_page {
inline constexpr uint8_t WriteParameters = 0x05;
inline constexpr uint8_t Capabilities = 0x2A;
inline constexpr uint8_t AllPages = 0x3F;
// Byte 0 of a page: bit 7 (PS) and bit 6 (SPF) are flags, not part of the code.
inline constexpr uint8_t CodeMask = 0x3F;
inline constexpr uint8_t CodeOf(uint8_t byte0) { return byte0 & CodeMask; }
// MODE SENSE (10) / MODE SELECT (10) parameter header; the block descriptor length is bytes
// 6-7 of it.
inline constexpr size_t HeaderSize = 8;
} // namespace mode_page

namespace write_params {
// Byte 2: BUFE b6, LS_V b5, Test Write b4, write type b3-0.
inline constexpr uint8_t BufeBit = 0x40;
inline constexpr uint8_t LinkSizeValidBit = 0x20;
inline constexpr uint8_t TestWriteBit = 0x10;
inline constexpr uint8_t WriteTypeMask = 0x0F;
// Byte 3: multi-session b7-6, FP b5, copy b4, track mode b3-0.
inline constexpr uint8_t MultiSessionMask = 0xC0;
inline constexpr uint8_t FixedPacketBit = 0x20;
inline constexpr uint8_t TrackModeMask = 0x0F;
// Byte 4: data block type b3-0; byte 5: link size; byte 8: session format; bytes 10-13:
// packet size; bytes 14-15: audio pause length.
inline constexpr size_t DataBlockTypeByte = 4, LinkSizeByte = 5, SessionFormatByte = 8;
inline constexpr size_t PacketSizeOffset = 10, AudioPauseOffset = 14;

enum WriteType : uint8_t { Packet = 0, TrackAtOnce = 1, SessionAtOnce = 2, Raw = 3 };
inline constexpr uint8_t DataBlockMode1 = 0x08; // mode 1, 2048 bytes

inline constexpr uint8_t WriteTypeOf(const uint8_t *page) { return page[2] & WriteTypeMask; }
inline constexpr bool TestWriteOf(const uint8_t *page) { return (page[2] & TestWriteBit) != 0; }
inline constexpr uint8_t MultiSessionOf(const uint8_t *page) { return page[3] >> 6; }
inline constexpr uint8_t DataBlockTypeOf(const uint8_t *page) { return page[4] & 0x0F; }
} // namespace write_params

namespace capabilities {
// Byte 3: the media the drive writes, and test write.
inline constexpr uint8_t WritesCDR = 0x01;
inline constexpr uint8_t WritesCDRW = 0x02;
inline constexpr uint8_t TestWrite = 0x04;
inline constexpr uint8_t WritesDVDR = 0x10;
inline constexpr uint8_t WritesDVDRAM = 0x20;
inline constexpr size_t WriteByte = 3;
// Byte 4 bit 7: the drive offers buffer underrun protection.
inline constexpr size_t UnderrunByte = 4;
inline constexpr uint8_t UnderrunProtection = 0x80;
// Big-endian words: maximum read speed, buffer size, current read speed, maximum write speed,
// current write speed, current write speed selected, number of write speed descriptors; the
// descriptors follow, 4 bytes each, the speed in their bytes 2-3.
inline constexpr size_t MaxReadSpeed = 8, BufferSize = 12, CurrentReadSpeed = 14;
inline constexpr size_t MaxWriteSpeed = 18, CurrentWriteSpeed = 20, SelectedWriteSpeed = 28;
inline constexpr size_t WriteSpeedCount = 30, FirstWriteSpeed = 32;

inline constexpr bool OffersUnderrunProtection(const uint8_t *page) {
    return (page[UnderrunByte] & UnderrunProtection) != 0;
}
} // namespace capabilities
