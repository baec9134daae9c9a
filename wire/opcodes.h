// Operation codes of the SCSI and MMC commands that the engine sends and the virtual
// recorder answers [SPC-3, MMC-5].
#pragma once
#include <cstdint>

namespace op {
inline constexpr uint8_t TestUnitReady = 0x00;
inline constexpr uint8_t RezeroUnit = 0x01;
inline constexpr uint8_t RequestSense = 0x03;
inline constexpr uint8_t FormatUnit = 0x04;
inline constexpr uint8_t Inquiry = 0x12;
inline constexpr uint8_t StartStopUnit = 0x1B;
inline constexpr uint8_t PreventAllowMediumRemoval = 0x1E;
inline constexpr uint8_t ReadFormatCapacities = 0x23;
inline constexpr uint8_t ReadCapacity = 0x25;
inline constexpr uint8_t Read10 = 0x28;
inline constexpr uint8_t Write10 = 0x2A;
inline constexpr uint8_t SynchronizeCache = 0x35;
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
inline constexpr uint8_t Blank = 0xA1;
inline constexpr uint8_t GetPerformance = 0xAC;
inline constexpr uint8_t ReadDiscStructure = 0xAD;
inline constexpr uint8_t SetStreaming = 0xB6;
inline constexpr uint8_t SetCdSpeed = 0xBB;
inline constexpr uint8_t SendDvdStructure = 0xBF;
} // namespace op
