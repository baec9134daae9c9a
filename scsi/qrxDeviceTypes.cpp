// The disc type table: profile, name, speed unit and the traits of every disc type code.
#include "qrxDeviceTypes.h"

#include "wire/mmc_features.h"
#include "wire/mmc_profiles.h"
#include "wire/mode_pages.h"

#include <iterator>

namespace {
// Holds one constant row of traits for each disc type code and answers lookups on it. A profile
// number reported by the drive goes through DiscTypeOfProfile to become a code, and DiscTraits
// turns the code into its row, from which callers read names, speeds and write rules. The row's
// position is the code itself, which is checked at compile time. Everything is constant, so the
// lookups need no set-up and can run on several threads at once. These three constants are the 1x
// speeds; the HD DVD rows use the BD one.
constexpr double CD = 176.46, DVD = 1385.0, BD = 4495.5;
// Short names for False and True, so that the flag columns line up as a grid. The rows are filled
// by position in the field order of TDiscTypeTraits: two flags that change places still compile,
// so count the columns when editing a row.
constexpr bool o = false, X = true;
using C = TClosing;
using P = TWriteParamsLayout;
using S = TSessionChoice;
using E = TErase;
namespace F = feature;
namespace Cap = capabilities;

// Profile numbers per MMC-5 6.6.2.1; write features per MMC-5 5.3. Indexed by code.
// Columns: code, name, profile, speed unit, write-once, overwritable, read-only, test write,
// streaming, erasable, write features, capability bit, closing, page 05h layout, packet size,
// finalizable, page 05h required, session choice, reserve track, erase method.
// clang-format off
constexpr TDiscTypeTraits Table[] = {
    {dtUnknown, "none", profile::None, CD,
        o, o, o, o, o, o, {}, 0,
        C::RandomWritable, P::Standard, 1, o, o, S::AtClose, o, E::Blank},
    {dtCDROM, "CD-ROM", profile::CDROM, CD,
        o, o, X, o, o, o, {}, 0,
        C::RandomWritable, P::Standard, 1, o, o, S::AtClose, o, E::Blank},
    {dtCDR, "CD-R", profile::CDR, CD,
        X, o, o, X, o, o, {F::CDTrackAtOnce, F::CDMastering}, Cap::WritesCDR,
        C::CD, P::Standard, 1, o, X, S::AtClose, o, E::Blank},
    {dtCDRW, "CD-RW", profile::CDRW, CD,
        o, o, o, X, o, o, {F::CDTrackAtOnce, F::CDMastering}, Cap::WritesCDRW,
        C::CD, P::Standard, 1, o, X, S::AtClose, o, E::Blank},
    {dtDVDROM, "DVD-ROM", profile::DVDROM, DVD,
        o, o, X, o, o, o, {}, 0,
        C::RandomWritable, P::Standard, 1, o, o, S::AtClose, o, E::Blank},
    {dtDVDR, "DVD-R", profile::DVDRSequential, DVD,
        X, o, o, X, X, o, {F::DVDMinusRWrite, F::IncrementalStreamingWritable}, Cap::WritesDVDR,
        C::DVDMinusR, P::DVDMinus, 1, o, X, S::BeforeWriting, X, E::Blank},
    {dtDVDRAM, "DVD-RAM", profile::DVDRAM, DVD,
        o, X, o, o, o, X, {F::RandomWritable}, Cap::WritesDVDRAM,
        C::DVDRAM, P::Standard, 1, o, o, S::AtClose, o, E::FormatDVDRAM},
    {7, "?", profile::None, DVD,
        o, o, o, o, o, o, {}, 0,
        C::RandomWritable, P::Standard, 1, o, o, S::AtClose, o, E::Blank},
    {dtDVDRWOverwrite, "DVD-RW restricted overwrite", profile::DVDRWRestrictedOverwrite, DVD,
        o, X, o, o, X, X, {F::RestrictedOverwrite, F::RandomWritable, F::DVDMinusRWrite}, Cap::WritesDVDR,
        C::DVDMinusRW, P::DVDMinus, 16, o, o, S::NeverFinalized, o, E::Blank},
    {dtDVDRWSequential, "DVD-RW", profile::DVDRWSequential, DVD,
        o, o, o, X, X, X, {F::DVDMinusRWrite, F::IncrementalStreamingWritable}, Cap::WritesDVDR,
        C::DVDMinusRW, P::DVDMinus, 1, o, X, S::BeforeWriting, o, E::Blank},
    {dtDVDPlusRW, "DVD+RW", profile::DVDPlusRW, DVD,
        o, X, o, o, X, X, {F::DVDPlusRW}, 0,
        C::DVDPlusRW, P::DVDPlus, 1, o, o, S::AtClose, o, E::FormatDVDPlusRW},
    {dtDVDPlusR, "DVD+R", profile::DVDPlusR, DVD,
        X, o, o, o, X, o, {F::DVDPlusR}, 0,
        C::DVDPlusR, P::DVDPlus, 1, X, o, S::BeforeWriting, o, E::Blank},
    {dtDVDPlusRDL, "DVD+R DL", profile::DVDPlusRDL, DVD,
        X, o, o, o, X, o, {F::DVDPlusRDualLayer}, 0,
        C::DVDPlusRDL, P::DVDPlusDL, 1, X, o, S::AtClose, o, E::Blank},
    {dtBDROM, "BD-ROM", profile::BDROM, BD,
        o, o, X, o, o, o, {}, 0,
        C::RandomWritable, P::Standard, 1, o, o, S::AtClose, o, E::Blank},
    {dtBDRSequential, "BD-R", profile::BDRSequential, BD,
        X, o, o, o, X, o, {F::BDWrite}, 0,
        C::RandomWritable, P::Standard, 1, X, o, S::AtClose, o, E::Blank},
    {dtBDRRandom, "BD-R random", profile::BDRRandom, BD,
        X, o, o, o, X, o, {F::BDWrite}, 0,
        C::RandomWritable, P::Standard, 1, X, o, S::AtClose, o, E::Blank},
    {dtBDRE, "BD-RE", profile::BDRE, BD,
        o, X, o, o, X, o, {F::BDWrite, F::RandomWritable}, 0,
        C::RandomWritable, P::Standard, 1, o, o, S::AtClose, o, E::FormatBDRE},
    {dtHDDVDROM, "HD DVD-ROM", profile::HDDVDROM, BD,
        o, o, X, o, o, o, {}, 0,
        C::RandomWritable, P::Standard, 1, o, o, S::AtClose, o, E::Blank},
    {dtHDDVDR, "HD DVD-R", profile::HDDVDR, BD,
        X, o, o, o, X, o, {F::HDDVDWrite}, 0,
        C::RandomWritable, P::Standard, 1, o, o, S::AtClose, o, E::Blank},
    {dtHDDVDRAM, "HD DVD-RAM", profile::HDDVDRAM, BD,
        o, X, o, o, X, o, {F::HDDVDWrite, F::RandomWritable}, 0,
        C::RandomWritable, P::Standard, 1, o, o, S::AtClose, o, E::Blank},
    {dtDDCDROM, "DDCD-ROM", profile::DDCDROM, CD,
        o, o, X, o, o, o, {}, 0,
        C::RandomWritable, P::Standard, 1, o, o, S::AtClose, o, E::Blank},
    {dtDDCDR, "DDCD-R", profile::DDCDR, CD,
        X, o, o, X, o, o, {}, 0,
        C::RandomWritable, P::DoubleDensityCD, 1, o, X, S::AtClose, o, E::Blank},
    {dtDDCDRW, "DDCD-RW", profile::DDCDRW, CD,
        o, o, o, X, o, o, {}, 0,
        C::RandomWritable, P::DoubleDensityCD, 1, o, X, S::AtClose, o, E::Blank},

};
// clang-format on

constexpr bool IndexedByCode() {
    // Each row's code must equal its position, because DiscTraits indexes without searching. This
    // is why the unused code 7 has a row: without it dtDVDRWOverwrite (8) would sit at position 7.
    for (size_t i = 0; i < std::size(Table); ++i)
        if (Table[i].Code != i)
            return false;
    return true;
}
// Stops the build when a row is missing in the middle or out of order. It does not notice a new
// code that has no row at the end; such a code would read as Unknown.
static_assert(IndexedByCode());

// The same traits as row 0 except for the name, "?" instead of "none", so an unrecognised code can
// be told from no disc. Its Code is dtUnknown, not the code that was asked for.
constexpr TDiscTypeTraits Unknown = {
    dtUnknown, "?", profile::None,     CD,          o, o, o, o,          o, o,
    {},        0,   C::RandomWritable, P::Standard, 1, o, o, S::AtClose, o, E::Blank};
} // namespace

// Codes 0 to 22 have a row; 23 and above get Unknown. The reference is to static data and stays
// valid for the whole run. Code 7 finds its own row, which is also named "?" but has the DVD speed
// unit.
const TDiscTypeTraits &DiscTraits(uint8_t discType) {
    return discType < std::size(Table) ? Table[discType] : Unknown;
}

uint8_t DiscTypeOfProfile(uint16_t profile) {
    // The first row with the profile wins, so two rows should not share one. Rows 0 and 7 have no
    // profile and are passed over. For example, profile::CDRW is found in row 3 and gives dtCDRW.
    for (const TDiscTypeTraits &t : Table)
        if (t.Profile != 0 && t.Profile == profile)
            return t.Code;
    // Reached for profile 0 and for a number that no row carries; the two cases cannot be told
    // apart from the result.
    return dtUnknown;
}

// The text is a literal in the table: it is never null and must not be freed. Code 12 gives "DVD+R
// DL", code 200 gives "?".
const char *DiscTypeName(uint8_t discType) { return DiscTraits(discType).Name; }
