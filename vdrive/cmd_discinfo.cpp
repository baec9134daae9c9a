// READ DISC INFORMATION (MMC-5 6.22), READ TRACK INFORMATION (6.27), READ TOC/PMA/ATIP (6.26),
// READ DISC STRUCTURE (6.23) of a DVD.
#include "vdrive/drive.h"
#include "wire/disc_info.h"

namespace vdrive {
namespace {

// An address as 00 M S F (MMC-5 4.2.3.4): LBA 0 is 00:02:00; lead-in addresses wrap.
void PutMsf(uint8_t *p, int64_t lba) {
    int64_t x = lba >= -150 ? lba + 150 : lba + 450150;
    p[0] = 0;
    p[1] = uint8_t(x / 4500);
    p[2] = uint8_t(x / 75 % 60);
    p[3] = uint8_t(x % 75);
}

void PutAddress(uint8_t *p, int64_t lba, bool msf) {
    if (msf)
        PutMsf(p, lba);
    else
        PutBE32(p, uint32_t(lba));
}

constexpr int64_t CdLeadInStart = -11634; // 97:26:66, where a blank disc's lead-in begins
constexpr int64_t CdLeadInLength = 4650;  // lead-in and the first pre-gap

void PutDescriptor(std::vector<uint8_t> &r, uint8_t track, int64_t lba, bool msf) {
    size_t at = r.size();
    r.resize(at + 8, 0);
    r[at + 1] = 0x14; // ADR 1, data track
    r[at + 2] = track;
    PutAddress(&r[at + 4], lba, msf);
}

void Toc(TDrive &d, TCommand &c, bool msf, uint8_t first) {
    uint32_t leadOut = 0;
    auto toc = TocTracks(d.Disc, &leadOut);
    if (toc.empty() || (first > toc.back().Number && first != 0xAA)) {
        Fail(c, sense::InvalidFieldInCdb);
        return;
    }
    c.Reply.assign(4, 0);
    c.Reply[2] = uint8_t(toc.front().Number);
    c.Reply[3] = uint8_t(toc.back().Number);
    for (const auto &t : toc)
        if (first != 0xAA && t.Number >= first)
            PutDescriptor(c.Reply, uint8_t(t.Number), t.Start, msf);
    PutDescriptor(c.Reply, 0xAA, leadOut, msf);
    PutBE16(c.Reply.data(), uint16_t(c.Reply.size() - 2));
}

void SessionInfo(TDrive &d, TCommand &c, bool msf) {
    uint32_t leadOut = 0;
    auto toc = TocTracks(d.Disc, &leadOut);
    if (toc.empty()) {
        Fail(c, sense::InvalidFieldInCdb);
        return;
    }
    uint32_t last = toc.back().Session;
    const TTrackView *firstOfLast = &toc.back();
    for (const auto &t : toc)
        if (t.Session == last) {
            firstOfLast = &t;
            break;
        }
    c.Reply.assign(4, 0);
    c.Reply[2] = 1;
    c.Reply[3] = uint8_t(last);
    PutDescriptor(c.Reply, uint8_t(firstOfLast->Number), firstOfLast->Start, msf);
    PutBE16(c.Reply.data(), uint16_t(c.Reply.size() - 2));
}

// One entry of the full TOC: session, ADR 1 with a data track's control, POINT and its
// address in PMIN/PSEC/PFRAME.
void PutPoint(std::vector<uint8_t> &r, uint32_t session, uint8_t point, int64_t lba) {
    size_t at = r.size();
    r.resize(at + 11, 0);
    r[at] = uint8_t(session);
    r[at + 1] = 0x14;
    r[at + 3] = point;
    PutMsf(&r[at + 7], lba); // its leading zero lands on the reserved byte 7
}

// A0h and A1h: a track number in PMIN; PSEC 00h, a CD-ROM disc.
void PutTrackPoint(std::vector<uint8_t> &r, uint32_t session, uint8_t point, uint32_t track) {
    PutPoint(r, session, point, 0);
    std::fill(r.end() - 3, r.end(), uint8_t(0));
    r[r.size() - 3] = uint8_t(track);
}

// Format 2, CD only: per closed session its first track (A0h), last track (A1h), lead-out
// (A2h), then each track's start.
void FullToc(TDrive &d, TCommand &c) {
    uint32_t leadOut = 0;
    auto toc = TocTracks(d.Disc, &leadOut);
    bool cd = d.Disc.Kind == TMedium::CDR || d.Disc.Kind == TMedium::CDRW ||
              d.Disc.Kind == TMedium::CDROM;
    if (!cd || toc.empty()) {
        Fail(c, sense::InvalidFieldInCdb);
        return;
    }
    c.Reply.assign(4, 0);
    c.Reply[2] = uint8_t(toc.front().Session);
    c.Reply[3] = uint8_t(toc.back().Session);
    for (size_t first = 0; first < toc.size();) {
        size_t last = first;
        while (last + 1 < toc.size() && toc[last + 1].Session == toc[first].Session)
            ++last;
        uint32_t session = toc[first].Session;
        PutTrackPoint(c.Reply, session, 0xA0, toc[first].Number);
        PutTrackPoint(c.Reply, session, 0xA1, toc[last].Number);
        PutPoint(c.Reply, session, 0xA2, toc[last].Start + toc[last].Size);
        for (size_t i = first; i <= last; ++i)
            PutPoint(c.Reply, session, uint8_t(toc[i].Number), toc[i].Start);
        first = last + 1;
    }
    PutBE16(c.Reply.data(), uint16_t(c.Reply.size() - 2));
}

// MMC-1 table 77 as MMC-3 keeps it: byte 6 bit 7 always set, bit 6 set for CD-RW.
void Atip(TDrive &d, TCommand &c) {
    bool rw = d.Disc.Kind == TMedium::CDRW;
    if (d.Disc.Kind != TMedium::CDR && !rw) {
        Fail(c, sense::InvalidFieldInCdb);
        return;
    }
    c.Reply.assign(28, 0);
    uint8_t *r = c.Reply.data();
    PutBE16(r, 26);
    r[4] = uint8_t(0xD0 | (rw ? 0x01 : 0)); // writing power 5; reference speed
    r[5] = 0x40;                            // unrestricted use
    r[atip::DiscTypeByte] = uint8_t(atip::RecordableBit | (rw ? atip::RewritableBit : 0));
    uint8_t msf[4];
    PutMsf(msf, CdLeadInStart);
    std::copy(msf + 1, msf + 4, r + 8);
    PutMsf(msf, d.Disc.Capacity);
    std::copy(msf + 1, msf + 4, r + 12);
}

} // namespace

void ReadDiscInformation(TDrive &d, TCommand &c) {
    c.Alloc = GetBE16(c.Cdb + 7);
    if (c.Cdb[1] & 0x07) {
        Fail(c, sense::InvalidFieldInCdb);
        return;
    }
    TDiscView v = Summary(d.Disc);
    c.Reply.assign(34, 0);
    uint8_t *r = c.Reply.data();
    PutBE16(r, 32);
    r[2] = disc_info::StatusByte(d.Info().Erasable, uint8_t(v.LastSession), uint8_t(v.Status));
    r[3] = 1;
    r[4] = uint8_t(v.Sessions);
    r[5] = uint8_t(v.FirstTrackOfLast);
    r[6] = uint8_t(v.LastTrackOfLast);
    r[7] = uint8_t(disc_info::UnrestrictedUseBit |
                   (d.Disc.Kind == TMedium::DVDPlusRW ? disc_info::BackgroundFormatComplete : 0));
    r[9] = uint8_t(v.Sessions >> 8);
    r[10] = uint8_t(v.FirstTrackOfLast >> 8);
    r[11] = uint8_t(v.LastTrackOfLast >> 8);
    if (v.Status == disc_info::Complete && d.Info().Sequential) {
        PutBE32(r + 16, 0xFFFFFFFF);
        PutBE32(r + 20, 0xFFFFFFFF);
    } else if (d.Info().Fam == TFamily::CD) {
        int64_t next = Tracks(d.Disc).back().Start;
        PutMsf(r + 16, v.Status == disc_info::Blank ? CdLeadInStart : next - CdLeadInLength);
        PutMsf(r + 20, d.Disc.Capacity);
    } else {
        PutBE32(r + 20, d.Disc.Capacity);
    }
}

void ReadTrackInformation(TDrive &d, TCommand &c) {
    c.Alloc = GetBE16(c.Cdb + 7);
    uint8_t type = c.Cdb[1] & 0x03;
    uint32_t value = GetBE32(c.Cdb + 2);
    auto tracks = Tracks(d.Disc);
    const TTrackView *t = nullptr;
    for (const auto &v : tracks) {
        bool match = type == 0   ? value >= v.Start && value - v.Start < v.Size
                     : type == 1 ? v.Number == value
                     : type == 2 ? v.Session == value
                                 : false;
        if (match && !t)
            t = &v;
    }
    if (type == 1 && value == 0xFF && tracks.back().NwaValid)
        t = &tracks.back(); // the invisible or incomplete track
    if (!t) {
        Fail(c, type == 0 ? sense::LbaOutOfRange : sense::InvalidFieldInCdb);
        return;
    }
    bool cd = d.Info().Fam == TFamily::CD, seq = d.Info().Sequential;
    c.Reply.assign(48, 0);
    uint8_t *r = c.Reply.data();
    PutBE16(r, 46);
    namespace ti = track_info;
    r[ti::TrackLow] = uint8_t(t->Number);
    r[ti::SessionLow] = uint8_t(t->Session);
    r[5] = cd ? 0x04 : 0x05;
    r[6] = uint8_t((t->Reserved ? ti::ReservedBit : 0) | (t->Blank ? ti::BlankBit : 0) |
                   (seq ? ti::PacketBit : 0) | (t->Blank ? 0x0F : 0x01));
    r[7] = uint8_t((t->Recorded ? ti::LastRecordedValidBit : 0) |
                   (t->NwaValid ? ti::NextWritableValidBit : 0));
    PutBE32(r + ti::TrackStart, t->Start);
    PutBE32(r + ti::NextWritable, t->Nwa);
    PutBE32(r + ti::FreeBlocks, t->Free);
    PutBE32(r + ti::PacketSize, seq && !cd ? 16 : 0);
    PutBE32(r + ti::TrackSize, t->Size);
    PutBE32(r + ti::LastRecorded, t->LastRecorded);
    r[ti::TrackHigh] = uint8_t(t->Number >> 8);
    r[ti::SessionHigh] = uint8_t(t->Session >> 8);
}

void ReadTocPmaAtip(TDrive &d, TCommand &c) {
    c.Alloc = GetBE16(c.Cdb + 7);
    bool msf = c.Cdb[1] & 0x02;
    // Older initiators (the Linux sr driver asking for the last session among them) name the
    // format in bits 7-6 of the control byte, as SFF-8020 had it, and leave byte 2 at zero.
    uint8_t format = c.Cdb[2] & 0x0F;
    if (format == 0)
        format = uint8_t(c.Cdb[9] >> 6);
    switch (format) {
    case 0: Toc(d, c, msf, c.Cdb[6]); break;
    case 1: SessionInfo(d, c, msf); break;
    case 2: FullToc(d, c); break;
    case 4: Atip(d, c); break;
    default: Fail(c, sense::InvalidFieldInCdb);
    }
}

namespace {
// Book type of the physical format information: DVD-ROM 0h, DVD-RAM 1h, DVD-R 2h, DVD-RW 3h,
// DVD+RW 9h, DVD+R Ah, DVD+R DL Eh.
uint8_t BookType(TMedium m) {
    switch (m) {
    case TMedium::DVDRAM: return 0x1;
    case TMedium::DVDR: return 0x2;
    case TMedium::DVDRW:
    case TMedium::DVDRWRO: return 0x3;
    case TMedium::DVDPlusRW: return 0x9;
    case TMedium::DVDPlusR: return 0xA;
    case TMedium::DVDPlusRDL: return 0xE;
    default: return 0x0;
    }
}
} // namespace

// Format 00h, the physical format information: one or two layers, the data area from
// physical sector 30000h over the disc's capacity (split evenly on a DL disc).
void ReadDiscStructure(TDrive &d, TCommand &c) {
    constexpr uint32_t DataAreaStart = 0x30000;
    c.Alloc = GetBE16(c.Cdb + 8);
    if ((c.Cdb[1] & 0x0F) != 0 || c.Cdb[7] != 0x00) {
        Fail(c, sense::InvalidFieldInCdb);
        return;
    }
    if (d.Info().Fam != TFamily::DVD) {
        Fail(c, sense::IncompatibleMedium);
        return;
    }
    TMedium m = d.Disc.Kind;
    bool dual = m == TMedium::DVDPlusRDL;
    uint8_t layer = m == TMedium::DVDROM ? 0x01
                    : m == TMedium::DVDPlusRW || m == TMedium::DVDRW || m == TMedium::DVDRWRO ||
                            m == TMedium::DVDRAM
                        ? 0x04
                        : 0x02; // embossed, rewritable, recordable
    c.Reply.assign(4 + 2048, 0);
    PutBE16(c.Reply.data(), 2050);
    uint8_t *p = c.Reply.data() + 4;
    p[0] = uint8_t(BookType(m) << 4);
    p[1] = 0x0F; // 120 mm, maximum rate not specified
    p[2] = uint8_t((dual ? 0x20 : 0x00) | layer);
    uint32_t end = DataAreaStart + d.Disc.Capacity - 1;
    PutBE32(p + 4, DataAreaStart);
    PutBE32(p + 8, end);
    PutBE32(p + 12, dual ? DataAreaStart + d.Disc.Capacity / 2 - 1 : end);
}

} // namespace vdrive
