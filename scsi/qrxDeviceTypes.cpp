// The disc type table: profile, name, speed unit and the traits of every disc type code.
#include "qrxDeviceTypes.h"

#include <iterator>

namespace {
constexpr double CD = 176.46, DVD = 1385.0, BD = 4495.5;
constexpr bool o = false, X = true;
using C = TClosing;
using P = TWriteParamsLayout;

// Profile numbers per MMC-5 6.6.2.1; write features per MMC-5 5.3. Indexed by code.
// Columns: code, name, profile, speed unit, write-once, overwritable, read-only, test write,
// streaming, erasable, write features, capability bit, closing, page 05h layout.
// clang-format off
constexpr TDiscTypeTraits Table[] = {
    {dtUnknown, "none", 0x0000, CD,
        o, o, o, o, o, o, {}, 0, C::RandomWritable, P::Standard},
    {dtCDROM, "CD-ROM", 0x0008, CD,
        o, o, X, o, o, o, {}, 0, C::RandomWritable, P::Standard},
    {dtCDR, "CD-R", 0x0009, CD,
        X, o, o, X, o, o, {0x2D, 0x2E}, 0x01, C::CD, P::Standard},
    {dtCDRW, "CD-RW", 0x000A, CD,
        o, o, o, X, o, o, {0x2D, 0x2E}, 0x02, C::CD, P::Standard},
    {dtDVDROM, "DVD-ROM", 0x0010, DVD,
        o, o, X, o, o, o, {}, 0, C::RandomWritable, P::Standard},
    {dtDVDR, "DVD-R", 0x0011, DVD,
        X, o, o, X, X, o, {0x2F, 0x21}, 0x10, C::DVDMinusR, P::DVDMinus},
    {dtDVDRAM, "DVD-RAM", 0x0012, DVD,
        o, X, o, o, o, X, {0x20}, 0x20, C::DVDRAM, P::Standard},
    {7, "?", 0x0000, DVD,
        o, o, o, o, o, o, {}, 0, C::RandomWritable, P::Standard},
    {dtDVDRWOverwrite, "DVD-RW restricted overwrite", 0x0013, DVD,
        o, X, o, o, X, X, {0x26, 0x20, 0x2F}, 0x10, C::DVDMinusRW, P::DVDMinus},
    {dtDVDRWSequential, "DVD-RW", 0x0014, DVD,
        o, o, o, X, X, X, {0x2F, 0x21}, 0x10, C::DVDMinusRW, P::DVDMinus},
    {dtDVDPlusRW, "DVD+RW", 0x001A, DVD,
        o, X, o, o, X, X, {0x2A}, 0, C::DVDPlusRW, P::DVDPlus},
    {dtDVDPlusR, "DVD+R", 0x001B, DVD,
        X, o, o, o, X, o, {0x2B}, 0, C::DVDPlusR, P::DVDPlus},
    {dtDVDPlusRDL, "DVD+R DL", 0x002B, DVD,
        X, o, o, o, X, o, {0x3B}, 0, C::DVDPlusRDL, P::DVDPlusDL},
    {dtBDROM, "BD-ROM", 0x0040, BD,
        o, o, X, o, o, o, {}, 0, C::RandomWritable, P::Standard},
    {dtBDRSequential, "BD-R", 0x0041, BD,
        X, o, o, o, X, o, {0x41}, 0, C::RandomWritable, P::Standard},
    {dtBDRRandom, "BD-R random", 0x0042, BD,
        X, o, o, o, X, o, {0x41}, 0, C::RandomWritable, P::Standard},
    {dtBDRE, "BD-RE", 0x0043, BD,
        o, X, o, o, X, o, {0x41, 0x20}, 0, C::RandomWritable, P::Standard},
    {dtHDDVDROM, "HD DVD-ROM", 0x0050, BD,
        o, o, X, o, o, o, {}, 0, C::RandomWritable, P::Standard},
    {dtHDDVDR, "HD DVD-R", 0x0051, BD,
        X, o, o, o, X, o, {0x51}, 0, C::RandomWritable, P::Standard},
    {dtHDDVDRAM, "HD DVD-RAM", 0x0052, BD,
        o, X, o, o, X, o, {0x51, 0x20}, 0, C::RandomWritable, P::Standard},
    {dtDDCDROM, "DDCD-ROM", 0x0020, CD,
        o, o, X, o, o, o, {}, 0, C::RandomWritable, P::Standard},
    {dtDDCDR, "DDCD-R", 0x0021, CD,
        X, o, o, X, o, o, {}, 0, C::RandomWritable, P::DoubleDensityCD},
    {dtDDCDRW, "DDCD-RW", 0x0022, CD,
        o, o, o, X, o, o, {}, 0, C::RandomWritable, P::DoubleDensityCD},
};
// clang-format on

constexpr bool IndexedByCode() {
    for (size_t i = 0; i < std::size(Table); ++i)
        if (Table[i].Code != i)
            return false;
    return true;
}
static_assert(IndexedByCode());

constexpr TDiscTypeTraits Unknown = {
    dtUnknown, "?", 0x0000, CD, o, o, o, o, o, o, {}, 0, C::RandomWritable, P::Standard};
} // namespace

const TDiscTypeTraits &DiscTraits(uint8_t discType) {
    return discType < std::size(Table) ? Table[discType] : Unknown;
}

uint8_t DiscTypeOfProfile(uint16_t profile) {
    for (const TDiscTypeTraits &t : Table)
        if (t.Profile != 0 && t.Profile == profile)
            return t.Code;
    return dtUnknown;
}

const char *DiscTypeName(uint8_t discType) { return DiscTraits(discType).Name; }
