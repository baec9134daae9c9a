// The table of media the recorder emulates, and their names in a drive address.
#include "vdrive/media.h"

#include "wire/mmc_profiles.h"

#include <array>

namespace vdrive {
namespace {

// 1x: CD 176.4 kB/s, DVD 1385 kB/s, BD 4495 kB/s (kB = 1000 bytes).
const std::vector<uint16_t> CdrSteps{706, 1411, 2822, 4234, 5645, 7056, 8467};
// 4x, 10x, 16x and 24x: 10 * 176.4 gives 1764, and 24 * 176.4 = 4233.6 is rounded to 4234.
const std::vector<uint16_t> CdrwSteps{706, 1764, 2822, 4234};
const std::vector<uint16_t> DvdrSteps{2770, 5540, 8310, 11080, 16620, 22160};
const std::vector<uint16_t> DvdrwSteps{2770, 5540, 8310};
// The first step is 2.4x: 2.4 * 1385 = 3324.
const std::vector<uint16_t> DvdPlusRwSteps{3324, 5540, 8310, 11080};
const std::vector<uint16_t> DvdDlSteps{3324, 5540, 8310, 11080};
const std::vector<uint16_t> DvdRamSteps{2770, 4155, 6925};
const std::vector<uint16_t> BdrSteps{8990, 17980, 26970, 35960};
const std::vector<uint16_t> BdreSteps{4495, 8990};
// The step lists are copied into Table while it is initialized, so they must stay defined above
// it; initialization within one source file follows the order of definition.
const std::vector<uint16_t> None{};

// Top read speeds: 48x for CD, 16x for DVD and 8x for BD.
constexpr uint16_t CdRead = 8467, DvdRead = 22160, BdRead = 35960;

const std::array<TMediumInfo, 14> Table{{
    {TMedium::CDR, "cd-r", "VIRTUAL CD-R", profile::CDR, TFamily::CD, 359849, false, true, false,
     true, 1, CdRead, CdrSteps},
    {TMedium::CDRW, "cd-rw", "VIRTUAL CD-RW", profile::CDRW, TFamily::CD, 359849, false, true, true,
     true, 1, CdRead, CdrwSteps},
    {TMedium::DVDR, "dvd-r", "VIRTUAL DVD-R", profile::DVDRSequential, TFamily::DVD, 2295104, false,
     true, false, true, 16, DvdRead, DvdrSteps},
    {TMedium::DVDRW, "dvd-rw", "VIRTUAL DVD-RW", profile::DVDRWSequential, TFamily::DVD, 2295104,
     false, true, true, true, 16, DvdRead, DvdrwSteps},
    {TMedium::DVDRWRO, "dvd-rw-ro", "VIRTUAL DVD-RW", profile::DVDRWRestrictedOverwrite,
     TFamily::DVD, 2295104, false, false, true, false, 16, DvdRead, DvdrwSteps},
    {TMedium::DVDPlusR, "dvd+r", "VIRTUAL DVD+R", profile::DVDPlusR, TFamily::DVD, 2295104, false,
     true, false, false, 16, DvdRead, DvdrSteps},
    {TMedium::DVDPlusRDL, "dvd+r-dl", "VIRTUAL DVD+R DL", profile::DVDPlusRDL, TFamily::DVD,
     4173824, false, true, false, false, 16, DvdRead, DvdDlSteps},
    {TMedium::DVDPlusRW, "dvd+rw", "VIRTUAL DVD+RW", profile::DVDPlusRW, TFamily::DVD, 2295104,
     false, false, true, false, 1, DvdRead, DvdPlusRwSteps},
    {TMedium::DVDRAM, "dvd-ram", "VIRTUAL DVD-RAM", profile::DVDRAM, TFamily::DVD, 2236704, false,
     false, true, false, 1, DvdRead, DvdRamSteps},
    {TMedium::BDR, "bd-r", "VIRTUAL BD-R", profile::BDRSequential, TFamily::BD, 12219392, false,
     true, false, false, 32, BdRead, BdrSteps},
    {TMedium::BDRE, "bd-re", "VIRTUAL BD-RE", profile::BDRE, TFamily::BD, 12219392, false, false,
     true, false, 1, BdRead, BdreSteps},
    {TMedium::CDROM, "cd-rom", "VIRTUAL CD-ROM", profile::CDROM, TFamily::CD, 0, true, false, false,
     false, 1, CdRead, None},
    {TMedium::DVDROM, "dvd-rom", "VIRTUAL DVD-ROM", profile::DVDROM, TFamily::DVD, 0, true, false,
     false, false, 1, DvdRead, None},
    {TMedium::BDROM, "bd-rom", "VIRTUAL BD-ROM", profile::BDROM, TFamily::BD, 0, true, false, false,
     false, 1, BdRead, None},
}};

} // namespace

// There is no range check: the value must be one of the enumerators that have a row.
const TMediumInfo &InfoOf(TMedium m) { return Table[static_cast<size_t>(m)]; }

bool SameFamily(TMedium a, TMedium b) {
    // Both DVD-RW kinds match each other; any other medium matches only itself.
    auto rw = [](TMedium m) { return m == TMedium::DVDRW || m == TMedium::DVDRWRO; };
    return a == b || (rw(a) && rw(b));
}

const char *MediumName(TMedium m) { return InfoOf(m).Name; }

// The whole name must match, case included, so "dvd-rw" does not pick up "dvd-rw-ro". When nothing
// matches, the output is left untouched.
bool ParseMedium(const std::string &name, TMedium *m) {
    for (const auto &info : Table)
        if (name == info.Name) {
            *m = info.Kind;
            return true;
        }
    return false;
}

uint16_t ProfileOf(TMedium m) { return InfoOf(m).Profile; }

bool IsReadOnly(TMedium m) { return InfoOf(m).ReadOnly; }

} // namespace vdrive
