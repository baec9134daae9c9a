// Operation codes of the SCSI and MMC commands that the engine sends, the virtual recorder
// answers and the kernel drive server passes on [SPC-3, MMC-5], and what each one is: its
// name, CDB length and which way its data goes.
#pragma once
#include "wire/transport_call.h"

#include <cstdint>

namespace op {
inline constexpr uint8_t TestUnitReady = 0x00;
inline constexpr uint8_t RezeroUnit = 0x01;
inline constexpr uint8_t RequestSense = 0x03;
inline constexpr uint8_t FormatUnit = 0x04;
inline constexpr uint8_t Write6 = 0x0A;
inline constexpr uint8_t Inquiry = 0x12;
inline constexpr uint8_t ModeSelect6 = 0x15;
inline constexpr uint8_t StartStopUnit = 0x1B;
inline constexpr uint8_t PreventAllowMediumRemoval = 0x1E;
inline constexpr uint8_t ReadFormatCapacities = 0x23;
inline constexpr uint8_t ReadCapacity = 0x25;
inline constexpr uint8_t Read10 = 0x28;
inline constexpr uint8_t Write10 = 0x2A;
inline constexpr uint8_t WriteAndVerify10 = 0x2E;
inline constexpr uint8_t SynchronizeCache = 0x35;
inline constexpr uint8_t WriteBuffer = 0x3B;
inline constexpr uint8_t ReadTocPmaAtip = 0x43;
inline constexpr uint8_t GetConfiguration = 0x46;
inline constexpr uint8_t GetEventStatusNotification = 0x4A;
inline constexpr uint8_t ReadDiscInformation = 0x51;
inline constexpr uint8_t ReadTrackInformation = 0x52;
inline constexpr uint8_t ReserveTrack = 0x53;
inline constexpr uint8_t SendOpcInformation = 0x54;
inline constexpr uint8_t ModeSelect10 = 0x55;
inline constexpr uint8_t ModeSense10 = 0x5A;
inline constexpr uint8_t CloseTrackSession = 0x5B;
inline constexpr uint8_t ReadBufferCapacity = 0x5C;
inline constexpr uint8_t SendCueSheet = 0x5D;
inline constexpr uint8_t Write16 = 0x8A;
inline constexpr uint8_t Blank = 0xA1;
inline constexpr uint8_t SendKey = 0xA3;
inline constexpr uint8_t Write12 = 0xAA;
inline constexpr uint8_t GetPerformance = 0xAC;
inline constexpr uint8_t ReadDiscStructure = 0xAD;
inline constexpr uint8_t SetStreaming = 0xB6;
inline constexpr uint8_t SetCdSpeed = 0xBB;
inline constexpr uint8_t SendDvdStructure = 0xBF;
} // namespace op

struct TOpcodeInfo {
    uint8_t Code;
    const char *Name; // as T10 and sg3_utils write it; nullptr for a code not in the table
    uint8_t CdbLength;
    // The way data goes when the command carries any (a parameter list may be optional).
    TDataDirection Direction;
};

// What the command of this operation code is. A code not in the table has no name, no data
// and the CDB length that its group gives [SPC-3 4.3.4.1]; the reserved and vendor-specific
// groups count as 10 bytes.
TOpcodeInfo OpcodeInfo(uint8_t code);

// Every command in the table, in the order of their codes.
struct TOpcodeList {
    const TOpcodeInfo *Begin;
    const TOpcodeInfo *End;
    const TOpcodeInfo *begin() const { return Begin; }
    const TOpcodeInfo *end() const { return End; }
};
TOpcodeList KnownOpcodes();
