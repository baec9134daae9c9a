// GET CONFIGURATION (MMC-5 6.6): the profile list and the features of the medium loaded.
#include "vdrive/drive.h"
#include "wire/mmc_features.h"
#include "wire/mmc_profiles.h"

namespace vdrive {
namespace {

// Builds the GET CONFIGURATION reply as a header followed by feature descriptors. GetConfiguration
// asks Features for a full table computed afresh from the loaded medium, filters it by the host's
// request type and starting code, and serializes what remains in table order. The medium mostly
// changes which entries are current, not which ones exist, and a drive set up as a reader keeps
// the write features listed but not current. The length at the front of the reply is filled in
// last, once the size is known.
struct TFeature {
    uint16_t Code;
    uint8_t Version;
    bool Persistent;
    bool Current;
    std::vector<uint8_t> Data; // bytes 4..n of the descriptor, a multiple of 4 long
};

// Every profile this recorder can hold, the more capable first.
constexpr uint16_t Profiles[] = {profile::BDRE,
                                 profile::BDRSequential,
                                 profile::BDROM,
                                 profile::DVDPlusRDL,
                                 profile::DVDPlusR,
                                 profile::DVDPlusRW,
                                 profile::DVDRWSequential,
                                 profile::DVDRWRestrictedOverwrite,
                                 profile::DVDRAM,
                                 profile::DVDRSequential,
                                 profile::DVDROM,
                                 profile::CDRW,
                                 profile::CDR,
                                 profile::CDROM};

// Four bytes per profile: the code big-endian, the current flag, a reserved zero. The 14 profiles
// make 56 data bytes. The flag depends on the medium alone, so a reader still shows the loaded
// disc's profile as current.
TFeature ProfileList(TMedium m) {
    TFeature f{feature::ProfileList, 0, true, true, {}};
    for (uint16_t p : Profiles) {
        bool current = p == ProfileOf(m);
        f.Data.insert(f.Data.end(), {uint8_t(p >> 8), uint8_t(p), uint8_t(current), 0});
    }
    return f;
}

// The features that say the drive writes the medium [MMC-5 5.3]; a reader has none current.
bool IsWriteFeature(uint16_t code) {
    using namespace feature;
    // A write feature added to the table in Features needs a case here too, or a reader would go
    // on reporting it as current.
    switch (code) {
    case RandomWritable:
    case IncrementalStreamingWritable:
    case Formattable:
    case HardwareDefectManagement:
    case RestrictedOverwrite:
    case DVDPlusRW:
    case DVDPlusR:
    case RigidRestrictedOverwrite:
    case CDTrackAtOnce:
    case CDMastering:
    case DVDMinusRWrite:
    case DVDPlusRDualLayer:
    case BDWrite: return true;
    default: return false;
    }
}

std::vector<uint8_t> Be32(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// The order of this table is the order of the reply; nothing sorts it later, so a new entry
// belongs at its place by ascending feature code.
std::vector<TFeature> Features(const TDrive &d) {
    TMedium m = d.Disc.Kind;
    TFamily fam = d.Info().Fam;
    auto is = [m](std::initializer_list<TMedium> list) {
        for (TMedium x : list)
            if (x == m)
                return true;
        return false;
    };
    bool cd = fam == TFamily::CD, dvd = fam == TFamily::DVD, bd = fam == TFamily::BD;
    // Sectors of 2048 bytes per ECC block: 16 on DVD, 32 on BD, and 1 on CD.
    uint8_t blocking = dvd ? 16 : bd ? 32 : 1;
    uint8_t link = cd ? 7 : 16;
    // The descriptor wants the last address, not the count: a capacity of 4096 gives 4095, bytes
    // 00 00 0F FF. Zero capacity stays 0 instead of wrapping to FFFFFFFFh.
    std::vector<uint8_t> randomWritable = Be32(d.Disc.Capacity ? d.Disc.Capacity - 1 : 0);
    auto tail = Be32(2048);
    randomWritable.insert(randomWritable.end(), tail.begin(), tail.end());
    // Completes 12 bytes: last LBA, block size, then the 16-bit blocking, a flag byte and a
    // reserved byte.
    randomWritable.insert(randomWritable.end(), {0, blocking, 1, 0});

    std::vector<TFeature> list{
        ProfileList(m),
        {feature::Core, 2, true, true, {0, 0, 0, 2, 1, 0, 0, 0}},   // Core: ATAPI, DBE
        {feature::Morphing, 1, true, true, {0x02, 0, 0, 0}},        // Morphing: OCEvent
        {feature::RemovableMedium, 0, true, true, {0x29, 0, 0, 0}}, // Removable: tray, eject, lock
        {feature::RandomReadable, 0, false, true, {0, 0, 8, 0, 0, blocking, 1, 0}},
        {feature::MultiRead, 0, false, cd, {}},
        {feature::CDRead, 2, false, cd, {0, 0, 0, 0}},
        {feature::DVDRead, 1, false, dvd, {0, 0, 0, 0}},
        {feature::RandomWritable, 0, false, is({TMedium::DVDRAM, TMedium::BDRE}), randomWritable},
        {feature::IncrementalStreamingWritable,
         1,
         false,
         is({TMedium::CDR, TMedium::CDRW, TMedium::DVDR, TMedium::DVDRW}),
         {0x01, 0x00, 0x01, 1, link, 0, 0, 0}},
        {feature::Formattable,
         0,
         false,
         is({TMedium::DVDPlusRW, TMedium::DVDRW, TMedium::DVDRWRO, TMedium::DVDRAM, TMedium::BDRE,
             TMedium::BDR}),
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {feature::HardwareDefectManagement,
         0,
         false,
         is({TMedium::DVDRAM, TMedium::BDRE}),
         {0x80, 0, 0, 0}},
        {feature::RestrictedOverwrite, 0, false, m == TMedium::DVDRWRO, {}},
        {feature::DVDPlusRW, 1, false, m == TMedium::DVDPlusRW, {0x01, 0, 0, 0}},
        {feature::DVDPlusR, 0, false, m == TMedium::DVDPlusR, {0x01, 0, 0, 0}},
        {feature::RigidRestrictedOverwrite, 1, false, m == TMedium::DVDRWRO, {0x0D, 0, 0, 0}},
        {feature::CDTrackAtOnce,
         2,
         false,
         is({TMedium::CDR, TMedium::CDRW}),
         {0x46, 0, 0x00, 0x01}},
        {feature::CDMastering,
         1,
         false,
         is({TMedium::CDR, TMedium::CDRW}),
         {0x6E, 0x00, 0xFF, 0xFF}},
        {feature::DVDMinusRWrite, 1, false, is({TMedium::DVDR, TMedium::DVDRW}), {0x46, 0, 0, 0}},
        {feature::DVDPlusRDualLayer, 0, false, m == TMedium::DVDPlusRDL, {0x01, 0, 0, 0}},
        {feature::BDRead, 0, false, bd, {0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 2,
                                         0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0}},
        {feature::BDWrite, 1, false, is({TMedium::BDR, TMedium::BDRE}), {0, 0, 0, 0, 0, 4, 0,
                                                                         0, 0, 0, 0, 0, 0, 2,
                                                                         0, 0, 0, 0, 0, 0}},
        {feature::RealTimeStreaming, 3, false, true, {0x1F, 0, 0, 0}}, // Real Time Streaming
    };
    // Only the flag is cleared, so request type 0 still lists these features while type 1 leaves
    // them out.
    if (!d.Options.Writer)
        for (TFeature &f : list)
            if (IsWriteFeature(f.Code))
                f.Current = false;
    return list;
}

} // namespace

void GetConfiguration(TDrive &d, TCommand &c) {
    uint8_t rt = c.Cdb[1] & 0x03;
    uint16_t start = GetBE16(c.Cdb + 2);
    c.Alloc = GetBE16(c.Cdb + 7);
    // Types 0 to 2 are defined; 3 is reserved.
    if (rt == 3) {
        Fail(c, sense::InvalidFieldInCdb);
        return;
    }
    c.Reply.assign(configuration::HeaderSize, 0);
    PutBE16(c.Reply.data() + 6, ProfileOf(d.Disc.Kind));
    for (const TFeature &f : Features(d)) {
        // Type 0 takes every feature from the starting code up, type 1 only the current ones among
        // them, type 2 just the exact code. A type 2 request for an unlisted code succeeds with
        // the header alone.
        bool wanted = rt == 2 ? f.Code == start : f.Code >= start && (rt == 0 || f.Current);
        if (!wanted)
            continue;
        // The data length goes into a single byte, so a feature's data must stay below 256 bytes.
        c.Reply.insert(c.Reply.end(),
                       {uint8_t(f.Code >> 8), uint8_t(f.Code),
                        configuration::DescriptorFlags(f.Version, f.Persistent, f.Current),
                        uint8_t(f.Data.size())});
        c.Reply.insert(c.Reply.end(), f.Data.begin(), f.Data.end());
    }
    // Must follow the loop, as it counts everything after the length field itself. With only the
    // profile list, 8 + 4 + 56 = 68 bytes give 64. It describes the whole reply, whatever the
    // allocation length.
    PutBE32(c.Reply.data(), uint32_t(c.Reply.size() - 4));
}

} // namespace vdrive
