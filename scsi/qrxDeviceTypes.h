// Disc type codes derived from the drive's current MMC profile.
#pragma once
#include <cstdint>

enum TDiscType : uint8_t {
    dtUnknown = 0,
    dtCDROM = 1,
    dtCDR = 2,
    dtCDRW = 3,
    dtDVDROM = 4,
    dtDVDR = 5,
    dtDVDRAM = 6,
    // 7 is not used
    dtDVDRWOverwrite = 8,
    dtDVDRWSequential = 9,
    dtDVDPlusRW = 10,
    dtDVDPlusR = 11,
    dtDVDPlusRDL = 12,
    dtBDROM = 13,
    dtBDRSequential = 14,
    dtBDRRandom = 15,
    dtBDRE = 16,
    dtHDDVDROM = 17,
    dtHDDVDR = 18,
    dtHDDVDRAM = 19,
    dtDDCDROM = 20,
    dtDDCDR = 21,
    dtDDCDRW = 22,
};

// Maps an MMC profile number (GET CONFIGURATION bytes 6-7) to a disc type code; 0 for
// profiles the engine does not know.
uint8_t DiscTypeOfProfile(uint16_t profile);

// A short name for a disc type code ("CD-R", "DVD+RW", "none" for 0).
const char *DiscTypeName(uint8_t discType);
