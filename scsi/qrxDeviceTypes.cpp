#include "qrxDeviceTypes.h"

#include <iterator>

namespace {
struct TProfileCode {
    uint16_t Profile;
    uint8_t Code;
};

// MMC-5 6.6.2.1 profile numbers.
constexpr TProfileCode Profiles[] = {
    {0x0008, dtCDROM},         {0x0009, dtCDR},           {0x000A, dtCDRW},
    {0x0010, dtDVDROM},        {0x0011, dtDVDR},          {0x0012, dtDVDRAM},
    {0x0013, dtDVDRWOverwrite}, {0x0014, dtDVDRWSequential}, {0x001A, dtDVDPlusRW},
    {0x001B, dtDVDPlusR},      {0x002B, dtDVDPlusRDL},    {0x0040, dtBDROM},
    {0x0041, dtBDRSequential}, {0x0042, dtBDRRandom},     {0x0043, dtBDRE},
    {0x0050, dtHDDVDROM},      {0x0051, dtHDDVDR},        {0x0052, dtHDDVDRAM},
    {0x0020, dtDDCDROM},       {0x0021, dtDDCDR},         {0x0022, dtDDCDRW},
};

constexpr const char *Names[] = {
    "none",   "CD-ROM", "CD-R",   "CD-RW",   "DVD-ROM",     "DVD-R",        "DVD-RAM",
    "?",      "DVD-RW restricted overwrite", "DVD-RW", "DVD+RW", "DVD+R",  "DVD+R DL",
    "BD-ROM", "BD-R",   "BD-R random",       "BD-RE",  "HD DVD-ROM", "HD DVD-R", "HD DVD-RAM",
    "DDCD-ROM", "DDCD-R", "DDCD-RW",
};
} // namespace

uint8_t DiscTypeOfProfile(uint16_t profile) {
    for (const TProfileCode &p : Profiles)
        if (p.Profile == profile)
            return p.Code;
    return dtUnknown;
}

const char *DiscTypeName(uint8_t discType) {
    return discType < std::size(Names) ? Names[discType] : "?";
}
