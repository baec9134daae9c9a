// GET CONFIGURATION [MMC-5 5.2, 6.6]: feature codes, the reply header and the feature
// descriptor header.
#pragma once
#include "wire/bytes.h"

#include <cstddef>
#include <cstdint>

namespace feature {
inline constexpr uint16_t ProfileList = 0x0000;
inline constexpr uint16_t Core = 0x0001;
inline constexpr uint16_t Morphing = 0x0002;
inline constexpr uint16_t RemovableMedium = 0x0003;
inline constexpr uint16_t RandomReadable = 0x0010;
inline constexpr uint16_t MultiRead = 0x001D;
inline constexpr uint16_t CDRead = 0x001E;
inline constexpr uint16_t DVDRead = 0x001F;
inline constexpr uint16_t RandomWritable = 0x0020;
inline constexpr uint16_t IncrementalStreamingWritable = 0x0021;
inline constexpr uint16_t SectorErasable = 0x0022;
inline constexpr uint16_t Formattable = 0x0023;
inline constexpr uint16_t HardwareDefectManagement = 0x0024;
inline constexpr uint16_t WriteOnce = 0x0025;
inline constexpr uint16_t RestrictedOverwrite = 0x0026;
inline constexpr uint16_t DVDPlusRW = 0x002A;
inline constexpr uint16_t DVDPlusR = 0x002B;
inline constexpr uint16_t RigidRestrictedOverwrite = 0x002C;
inline constexpr uint16_t CDTrackAtOnce = 0x002D;
inline constexpr uint16_t CDMastering = 0x002E;
inline constexpr uint16_t DVDMinusRWrite = 0x002F;
inline constexpr uint16_t DVDPlusRDualLayer = 0x003B;
inline constexpr uint16_t BDRead = 0x0040;
inline constexpr uint16_t BDWrite = 0x0041;
inline constexpr uint16_t HDDVDWrite = 0x0051;
inline constexpr uint16_t RealTimeStreaming = 0x0107;
} // namespace feature

namespace configuration {
// The reply header: data length (bytes 0-3), current profile (bytes 6-7); the first feature
// descriptor follows it.
inline constexpr size_t HeaderSize = 8;
inline uint32_t DataLength(const uint8_t *reply) { return GetBE32(reply); }
inline uint16_t CurrentProfile(const uint8_t *reply) { return GetBE16(reply + 6); }

// A feature descriptor: code (bytes 0-1), version << 2 | persistent << 1 | current (byte 2),
// additional length (byte 3).
inline constexpr size_t DescriptorHeaderSize = 4;
inline constexpr uint8_t CurrentBit = 0x01;
inline uint16_t FeatureCode(const uint8_t *descriptor) { return GetBE16(descriptor); }
inline bool IsCurrent(const uint8_t *descriptor) { return (descriptor[2] & CurrentBit) != 0; }
inline constexpr uint8_t DescriptorFlags(uint8_t version, bool persistent, bool current) {
    return uint8_t(version << 2 | uint8_t(persistent) << 1 | uint8_t(current));
}
} // namespace configuration
