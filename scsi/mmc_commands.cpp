// One wrapper per MMC command the engine sends; CDB layouts per MMC-5 / SPC-3.
#include "qrxSCSILib.h"
#include "utc_calendar.h"

#include "wire/bytes.h"
#include "wire/opcodes.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {
// Starts from a zeroed request, so a wrapper sets only the CDB bytes that differ from 0. The
// buffer is borrowed and must outlive the command. The const_cast is there because one pointer
// field serves both directions; for data-out requests the buffer is the source.
TSCSIRequest Request(uint8_t flags, const void *buffer, uint32_t length, uint8_t opcode) {
    TSCSIRequest r{};
    r.Flags = flags;
    r.BufPointer = const_cast<void *>(buffer);
    r.BufLen = length;
    r.CDBLen = OpcodeInfo(opcode).CdbLength;
    r.CDB[0] = opcode;
    return r;
}

// Reduces the outcome to one bit: anything but SS_COMP is false, and a caller that needs the cause
// must look beyond this result.
bool Run(TSCSIDevice &dev, TSCSIRequest &r) { return ExecuteCommand(dev, r) == SS_COMP; }

bool RunNoData(TSCSIDevice &dev, uint8_t opcode, uint8_t byte1 = 0, uint8_t byte4 = 0) {
    TSCSIRequest r = Request(FlagsNoData, nullptr, 0, opcode);
    r.CDB[1] = byte1;
    r.CDB[4] = byte4;
    return Run(dev, r);
}

// Raw steady_clock ticks, whose unit depends on the platform; only differences mean anything. A
// steady clock keeps a change of the system time out of the throughput figures.
int64_t Ticks() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// Runs a READ (10) or WRITE (10) and records its duration and size in the throughput ring,
// whether or not it succeeded.
bool RunTimed(TSCSIDevice &dev, TSCSIRequest &r, int64_t bytes) {
    int64_t start = Ticks();
    bool ok = Run(dev, r);
    AddThroughputSample(dev, bytes, Ticks() - start);
    return ok;
}

// Bytes 2 to 5 take the block address and 7 to 8 the block count, both big-endian: address 12345h
// is stored as 00 01 23 45. The byte length goes only into the request, so it must agree with the
// count.
TSCSIRequest Transfer10(uint8_t flags, uint8_t opcode, uint32_t lba, uint16_t blocks,
                        const void *buffer, uint32_t length) {
    TSCSIRequest r = Request(flags, buffer, length, opcode);
    PutBE32(&r.CDB[2], lba);
    PutBE16(&r.CDB[7], blocks);
    return r;
}
} // namespace

bool TestUnitReady(TSCSIDevice &dev) { return RunNoData(dev, op::TestUnitReady); }
bool RezeroUnit(TSCSIDevice &dev) { return RunNoData(dev, op::RezeroUnit); }

bool FormatUnit(TSCSIDevice &dev, uint8_t byte1, void *buffer, uint16_t length) {
    // FORMAT UNIT has no length field in its CDB, so the size of the parameter list travels only
    // in BufLen.
    TSCSIRequest r = Request(FlagsDataOut, buffer, length, op::FormatUnit);
    r.CDB[1] = byte1;
    return Run(dev, r);
}

bool Inquiry(TSCSIDevice &dev, void *buffer) {
    // The caller's buffer must hold 64 bytes; the same number is repeated as 40h in the CDB.
    TSCSIRequest r = Request(FlagsDataIn, buffer, 64, op::Inquiry);
    r.CDB[4] = 0x40;
    return Run(dev, r);
}

// START STOP UNIT [MMC-5]: LoEj+Start loads, LoEj alone ejects.
bool LoadMedium(TSCSIDevice &dev, bool immediate) {
    return RunNoData(dev, op::StartStopUnit, immediate ? 0x01 : 0x00, 0x03);
}
bool EjectMedium(TSCSIDevice &dev, bool immediate) {
    return RunNoData(dev, op::StartStopUnit, immediate ? 0x01 : 0x00, 0x02);
}
// Byte 4 stays 0, which clears the Prevent bit and so unlocks the medium.
bool AllowMediumRemoval(TSCSIDevice &dev) { return RunNoData(dev, op::PreventAllowMediumRemoval); }

bool Read10(TSCSIDevice &dev, uint32_t lba, uint16_t blocks, void *buffer) {
    // Widened before multiplying. The largest count, 65535 blocks, gives 134215680 bytes, which
    // fits in 32 bits; the buffer must have room for the full product.
    uint32_t bytes = uint32_t(blocks) * 2048;
    TSCSIRequest r = Transfer10(FlagsDataIn, op::Read10, lba, blocks, buffer, bytes);
    return RunTimed(dev, r, bytes);
}

bool Write10(TSCSIDevice &dev, uint32_t lba, uint16_t blocks, const void *buffer,
             uint32_t byteCount) {
    TSCSIRequest r = Transfer10(FlagsDataOut, op::Write10, lba, blocks, buffer, byteCount);
    return RunTimed(dev, r, byteCount);
}

bool SynchronizeCache(TSCSIDevice &dev, bool immediate) {
    // The immediate bit is bit 1 in this command, not bit 0 as in START STOP UNIT. With it set,
    // success means that the flush was accepted, not that it has finished.
    return RunNoData(dev, op::SynchronizeCache, immediate ? 0x02 : 0x00);
}

bool ReadTocPmaAtip(TSCSIDevice &dev, uint8_t format, uint8_t number, uint8_t length, void *buffer,
                    bool msf) {
    TSCSIRequest r = Request(FlagsDataIn, buffer, length, op::ReadTocPmaAtip);
    r.CDB[1] = msf ? 0x02 : 0x00;
    r.CDB[2] = format;
    r.CDB[6] = number;
    // The length is a single byte here, so the high byte of the allocation length stays 0 and a
    // reply is cut at 255 bytes.
    r.CDB[8] = length;
    return Run(dev, r);
}

bool GetConfiguration(TSCSIDevice &dev, void *buffer, uint16_t length, uint16_t feature) {
    TSCSIRequest r = Request(FlagsDataIn, buffer, length, op::GetConfiguration);
    // Request type 2 limits the reply to the header and the one feature named, instead of the
    // whole list from that feature on.
    r.CDB[1] = 0x02;
    PutBE16(&r.CDB[2], feature);
    PutBE16(&r.CDB[7], length);
    return Run(dev, r);
}

bool ReadDiscInformation(TSCSIDevice &dev, void *buffer, uint16_t length) {
    TSCSIRequest r = Request(FlagsDataIn, buffer, length, op::ReadDiscInformation);
    PutBE16(&r.CDB[7], length);
    return Run(dev, r);
}

namespace {
constexpr uint8_t ByTrackNumber = 0x01;
constexpr uint8_t BySessionNumber = 0x02;

// The drive writes its big-endian reply straight over dev.TrackInfo, and the numbers are then
// turned to host order in place. This relies on the struct's fields lying at the offsets of the
// reply.
bool ReadTrackInformationBy(TSCSIDevice &dev, uint8_t addressType, uint16_t number) {
    TSCSIRequest r =
        Request(FlagsDataIn, &dev.TrackInfo, TrackInfoReplySize, op::ReadTrackInformation);
    r.CDB[1] = addressType;
    PutBE16(&r.CDB[4], number);
    r.CDB[8] = 0x26;
    // After a failure the fields have not been converted, so TrackInfo must not be used.
    if (!Run(dev, r))
        return false;
    TTrackInfo &t = dev.TrackInfo;
    const uint8_t *raw = reinterpret_cast<const uint8_t *>(&t);
    t.DataLength = GetBE16(raw);
    // Each value is read completely before it is stored over its own bytes, so the overlap does no
    // harm. Bytes 00 00 10 00 become 4096. A multi-byte field added to the struct has to join this
    // list.
    for (uint32_t *field : {&t.TrackStart, &t.NextWritable, &t.FreeBlocks, &t.PacketSize,
                            &t.TrackSize, &t.LastRecorded})
        *field = GetBE32(reinterpret_cast<const uint8_t *>(field));
    return true;
}
} // namespace

bool ReadTrackInformation(TSCSIDevice &dev, uint16_t track) {
    return ReadTrackInformationBy(dev, ByTrackNumber, track);
}

bool ReadSessionTrackInformation(TSCSIDevice &dev, uint16_t session) {
    return ReadTrackInformationBy(dev, BySessionNumber, session);
}

bool ReserveTrack(TSCSIDevice &dev, uint32_t size) {
    TSCSIRequest r = Request(FlagsNoData, nullptr, 0, op::ReserveTrack);
    PutBE32(&r.CDB[5], size);
    return Run(dev, r);
}

bool ModeSelect10(TSCSIDevice &dev, void *buffer, uint16_t length) {
    TSCSIRequest r = Request(FlagsDataOut, buffer, length, op::ModeSelect10);
    // The page format bit: the data that follows is made of standard mode pages. The length counts
    // the mode header as well as the pages.
    r.CDB[1] = 0x10;
    PutBE16(&r.CDB[7], length);
    return Run(dev, r);
}

bool ModeSense10(TSCSIDevice &dev, void *buffer, uint16_t length, uint8_t page, bool defaults) {
    TSCSIRequest r = Request(FlagsDataIn, buffer, length, op::ModeSense10);
    // The top two bits select which values are returned: 00 the current ones, 10 the defaults.
    // Page 2Ah is thus asked for as 2Ah or AAh.
    r.CDB[2] = uint8_t(page | (defaults ? 0x80 : 0x00));
    PutBE16(&r.CDB[7], length);
    return Run(dev, r);
}

bool CloseTrackSession(TSCSIDevice &dev, bool immediate, uint8_t function, uint8_t byte3,
                       uint8_t byte4, uint8_t byte5) {
    TSCSIRequest r = Request(FlagsNoData, nullptr, 0, op::CloseTrackSession);
    r.CDB[1] = immediate ? 0x01 : 0x00;
    r.CDB[2] = function;
    r.CDB[3] = byte3;
    r.CDB[4] = byte4;
    r.CDB[5] = byte5;
    return Run(dev, r);
}

bool CloseTrackOrSession(TSCSIDevice &dev, bool track, bool immediate, uint16_t number) {
    // Function 1 closes a track and 2 a session. The number is split high byte first: 0102h goes
    // out as 01 in byte 4 and 02 in byte 5.
    return CloseTrackSession(dev, immediate, track ? 0x01 : 0x02, 0, uint8_t(number >> 8),
                             uint8_t(number));
}

bool ReadBufferCapacity(TSCSIDevice &dev) {
    TSCSIRequest r = Request(FlagsDataIn, dev.IOBuffer, 32, op::ReadBufferCapacity);
    r.CDB[8] = 0x20;
    // On failure BufferLength and BufferFree keep their earlier values, so the result has to be
    // checked before they are trusted. IOBuffer is overwritten in any case.
    if (!Run(dev, r))
        return false;
    dev.BufferLength = GetBE32(&dev.IOBuffer[4]);
    dev.BufferFree = GetBE32(&dev.IOBuffer[8]);
    return true;
}

bool Blank(TSCSIDevice &dev, bool minimal) {
    // 10h is the immediate bit and is set on each call, so true means that blanking has begun; the
    // caller has to wait for its end. The low bits choose minimal (1) or full (0) blanking.
    return RunNoData(dev, op::Blank, uint8_t(0x10 | (minimal ? 0x01 : 0x00)));
}

bool SetStreaming(TSCSIDevice &dev, void *buffer, uint16_t length) {
    TSCSIRequest r = Request(FlagsDataOut, buffer, length, op::SetStreaming);
    PutBE16(&r.CDB[9], length);
    return Run(dev, r);
}

// One SET STREAMING performance descriptor [MMC-5], all 32-bit fields big-endian.
bool SetStreamingSpeed(TSCSIDevice &dev, uint32_t endLba, uint32_t readSize, uint32_t readTime,
                       uint32_t writeSize, uint32_t writeTime) {
    uint8_t *d = dev.IOBuffer;
    // Clearing also sets the start address in bytes 4 to 7 to 0, so the descriptor covers the disc
    // from its first block to endLba. A speed is size over time, in kilobytes and milliseconds:
    // 1385 over 1000 asks for 1385 kB/s.
    std::memset(d, 0, 28);
    PutBE32(d + 8, endLba);
    PutBE32(d + 12, readSize);
    PutBE32(d + 16, readTime);
    PutBE32(d + 20, writeSize);
    PutBE32(d + 24, writeTime);
    return SetStreaming(dev, d, 28);
}

bool SetCDSpeed(TSCSIDevice &dev, uint16_t readSpeed, uint16_t writeSpeed) {
    TSCSIRequest r = Request(FlagsNoData, nullptr, 0, op::SetCdSpeed);
    r.CDB[1] = 0x01;
    // Zero stands for "no limit" and is sent as FFFFh, which asks the drive for its highest speed.
    PutBE16(&r.CDB[2], readSpeed ? readSpeed : 0xFFFF);
    PutBE16(&r.CDB[4], writeSpeed ? writeSpeed : 0xFFFF);
    return Run(dev, r);
}

bool SetSpeed(TSCSIDevice &dev, uint8_t readSpeed, uint16_t writeSpeed) {
    // The wanted speeds are recorded before the command runs and stay recorded even if the drive
    // refuses them.
    dev.WriteSpeed = writeSpeed;
    dev.ReadSpeed = readSpeed;
    return SetCDSpeed(dev, readSpeed, writeSpeed);
}

bool SendDVDStructure(TSCSIDevice &dev, uint8_t format, void *buffer, uint16_t length) {
    TSCSIRequest r = Request(FlagsDataOut, buffer, length, op::SendDvdStructure);
    r.CDB[7] = format;
    PutBE16(&r.CDB[8], length);
    return Run(dev, r);
}

// The time stamp structure carries the recording time as 14 ASCII digits, YYYYMMDDhhmmss,
// in UTC.
bool SendTimestamp(TSCSIDevice &dev, std::time_t utc) {
    uint8_t *d = dev.IOBuffer;
    // The length 14h is 20: the whole structure of 22 bytes less the two bytes of the length field
    // itself.
    const uint8_t header[8] = {0x00, 0x14, 0, 0, 0, 0, 0, 0};
    std::memcpy(d, header, sizeof header);
    std::tm t{};
    UtcCalendar(utc, &t);
    // Larger than the 14 digits because the compiler must assume that each int can print wider.
    // The modulo holds the year to four digits, and tm_mon counts from 0, so March (2) is written
    // 03.
    char digits[64];
    std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d", (t.tm_year + 1900) % 10000,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    // Copies exactly the 14 digits and leaves out the terminator; with the 8 header bytes that
    // makes the 22 sent below.
    std::memcpy(d + 8, digits, 14);
    return SendDVDStructure(dev, 0x0F, d, 22);
}
