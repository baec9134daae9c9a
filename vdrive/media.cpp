// The table of media the recorder emulates, and their names in a drive address.
#include "vdrive/media.h"

#include "wire/mmc_profiles.h"

#include <array>

namespace vdrive {
namespace {

// 1x: CD 176.4 kB/s, DVD 1385 kB/s, BD 4495 kB/s (kB = 1000 bytes).
const std::vector<uint16_t> CdrSteps{706, 1411, 2822, 4234, 5645, 7056, 8467};
const std::vector<uint16_t> CdrwSteps{706, 1764, 2822, 4234};
const std::vector<uint16_t> DvdrSteps{2770, 5540, 8310, 11080, 16620, 22160};
const std::vector<uint16_t> DvdrwSteps{2770, 5540, 8310};
const std::vector<uint16_t> DvdPlusRwSteps{3324, 5540, 8310, 11080};
const std::vector<uint16_t> DvdDlSteps{3324, 5540, 8310, 11080};
const std::vector<uint16_t> DvdRamSteps{2770, 4155, 6925};
const std::vector<uint16_t> BdrSteps{8990, 17980, 26970, 35960};
const std::vector<uint16_t> BdreSteps{4495, 8990};
const std::vector<uint16_t> None{};

constexpr uint16_t CdRead = 8467, DvdRead = 22160, BdRead = 35960;

const std::array<TMediumInfo, 14> Table{{
    {Medium::CDR, "cd-r", "VIRTUAL CD-R", profile::CDR, Family::CD, 359849, false, true, false,
     true, 1, CdRead, CdrSteps},
    {Medium::CDRW, "cd-rw", "VIRTUAL CD-RW", profile::CDRW, Family::CD, 359849, false, true, true,
     true, 1, CdRead, CdrwSteps},
    {Medium::DVDR, "dvd-r", "VIRTUAL DVD-R", profile::DVDRSequential, Family::DVD, 2295104, false,
     true, false, true, 16, DvdRead, DvdrSteps},
    {Medium::DVDRW, "dvd-rw", "VIRTUAL DVD-RW", profile::DVDRWSequential, Family::DVD, 2295104,
     false, true, true, true, 16, DvdRead, DvdrwSteps},
    {Medium::DVDRWRO, "dvd-rw-ro", "VIRTUAL DVD-RW", profile::DVDRWRestrictedOverwrite, Family::DVD,
     2295104, false, false, true, false, 16, DvdRead, DvdrwSteps},
    {Medium::DVDPlusR, "dvd+r", "VIRTUAL DVD+R", profile::DVDPlusR, Family::DVD, 2295104, false,
     true, false, false, 16, DvdRead, DvdrSteps},
    {Medium::DVDPlusRDL, "dvd+r-dl", "VIRTUAL DVD+R DL", profile::DVDPlusRDL, Family::DVD, 4173824,
     false, true, false, false, 16, DvdRead, DvdDlSteps},
    {Medium::DVDPlusRW, "dvd+rw", "VIRTUAL DVD+RW", profile::DVDPlusRW, Family::DVD, 2295104, false,
     false, true, false, 1, DvdRead, DvdPlusRwSteps},
    {Medium::DVDRAM, "dvd-ram", "VIRTUAL DVD-RAM", profile::DVDRAM, Family::DVD, 2236704, false,
     false, true, false, 1, DvdRead, DvdRamSteps},
    {Medium::BDR, "bd-r", "VIRTUAL BD-R", profile::BDRSequential, Family::BD, 12219392, false, true,
     false, false, 32, BdRead, BdrSteps},
    {Medium::BDRE, "bd-re", "VIRTUAL BD-RE", profile::BDRE, Family::BD, 12219392, false, false,
     true, false, 1, BdRead, BdreSteps},
    {Medium::CDROM, "cd-rom", "VIRTUAL CD-ROM", profile::CDROM, Family::CD, 0, true, false, false,
     false, 1, CdRead, None},
    {Medium::DVDROM, "dvd-rom", "VIRTUAL DVD-ROM", profile::DVDROM, Family::DVD, 0, true, false,
     false, false, 1, DvdRead, None},
    {Medium::BDROM, "bd-rom", "VIRTUAL BD-ROM", profile::BDROM, Family::BD, 0, true, false, false,
     false, 1, BdRead, None},
}};

} // namespace

const TMediumInfo &InfoOf(Medium m) { return Table[static_cast<size_t>(m)]; }

bool SameFamily(Medium a, Medium b) {
    auto rw = [](Medium m) { return m == Medium::DVDRW || m == Medium::DVDRWRO; };
    return a == b || (rw(a) && rw(b));
}

const char *MediumName(Medium m) { return InfoOf(m).Name; }

bool ParseMedium(const std::string &name, Medium *m) {
    for (const auto &info : Table)
        if (name == info.Name) {
            *m = info.Kind;
            return true;
        }
    return false;
}

uint16_t ProfileOf(Medium m) { return InfoOf(m).Profile; }

bool IsReadOnly(Medium m) { return InfoOf(m).ReadOnly; }

} // namespace vdrive
