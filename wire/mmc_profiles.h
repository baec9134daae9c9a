// MMC profile numbers [MMC-5 5.3.1]: what GET CONFIGURATION bytes 6-7 name as the current
// medium, and what the profile list feature enumerates.
#pragma once
#include <cstdint>

namespace profile {
inline constexpr uint16_t None = 0x0000;
inline constexpr uint16_t CDROM = 0x0008;
inline constexpr uint16_t CDR = 0x0009;
inline constexpr uint16_t CDRW = 0x000A;
inline constexpr uint16_t DVDROM = 0x0010;
inline constexpr uint16_t DVDRSequential = 0x0011;
inline constexpr uint16_t DVDRAM = 0x0012;
inline constexpr uint16_t DVDRWRestrictedOverwrite = 0x0013;
inline constexpr uint16_t DVDRWSequential = 0x0014;
inline constexpr uint16_t DVDPlusRW = 0x001A;
inline constexpr uint16_t DVDPlusR = 0x001B;
inline constexpr uint16_t DDCDROM = 0x0020;
inline constexpr uint16_t DDCDR = 0x0021;
inline constexpr uint16_t DDCDRW = 0x0022;
inline constexpr uint16_t DVDPlusRDL = 0x002B;
inline constexpr uint16_t BDROM = 0x0040;
inline constexpr uint16_t BDRSequential = 0x0041;
inline constexpr uint16_t BDRRandom = 0x0042;
inline constexpr uint16_t BDRE = 0x0043;
inline constexpr uint16_t HDDVDROM = 0x0050;
inline constexpr uint16_t HDDVDR = 0x0051;
inline constexpr uint16_t HDDVDRAM = 0x0052;
} // namespace profile
