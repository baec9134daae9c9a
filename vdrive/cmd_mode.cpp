// MODE SENSE (10) and MODE SELECT (10) for the Write Parameters page 05h (MMC-5 7.5.4) and
// the CD/DVD Capabilities and Mechanical Status page 2Ah (MMC-3 6.3.11).
#include "vdrive/drive.h"
#include "wire/mode_pages.h"

#include <algorithm>

namespace vdrive {
namespace {

// Answers the host's requests to read and to change the drive's mode pages. A sense request names
// a page and a view of it (current, changeable or default); the builders return the page's bytes,
// which are appended behind a zeroed header whose length field is filled in last. A select request
// walks the host's page list, checks all of it, and then copies the write page into the drive,
// where later sense requests find it. The capabilities page is computed afresh from the medium,
// the options and the chosen speeds.
constexpr uint8_t WriteParamsPage = mode_page::WriteParameters;
constexpr uint8_t CapabilitiesPage = mode_page::Capabilities, AllPages = mode_page::AllPages;
constexpr size_t HeaderSize = mode_page::HeaderSize;
namespace cap = capabilities;
namespace wp = write_params;

std::vector<uint8_t> WritePage(const TDrive &d, uint8_t pc) {
    std::array<uint8_t, WritePageSize> p = d.WritePage;
    // Defaults follow the medium in the drive, so they are rebuilt here; with pc 0 the stored page
    // goes out as it is.
    if (pc == 2)
        p = DefaultWritePage(d.Disc.Kind);
    if (pc == 1) { // changeable: every field the host may set
        // A set bit marks one the host may change. Bytes 0 and 1 are no mask: even in this view
        // they carry the page code and length.
        p.fill(0xFF);
        p[0] = WriteParamsPage;
        p[1] = WritePageSize - 2;
        p[2] = 0x7F;
        p[4] = 0x0F;
        p[6] = p[9] = 0;
    }
    return {p.begin(), p.end()};
}

std::vector<uint8_t> CapabilitiesPageOf(const TDrive &d, uint8_t pc) {
    auto steps = d.WriteSteps();
    // Four more bytes per write speed: the size must be settled first, since the length byte below
    // counts them.
    std::vector<uint8_t> p(cap::FirstWriteSpeed + 4 * steps.size(), 0);
    p[0] = CapabilitiesPage;
    p[1] = uint8_t(p.size() - 2);
    if (pc == 1)
        return p; // nothing here can be changed
    bool defaults = pc == 2;
    uint16_t read = defaults ? d.Info().MaxReadKBs : d.ReadKBs;
    uint16_t write = defaults ? d.MaxWriteKBs() : d.WriteKBs;
    p[2] = 0x3F; // reads CD-R, CD-RW, method 2, DVD-ROM, DVD-R, DVD-RAM
    p[cap::WriteByte] = d.Options.Writer ? cap::WritesCDR | cap::WritesCDRW | cap::TestWrite |
                                               cap::WritesDVDR | cap::WritesDVDRAM
                                         : 0x00;
    p[cap::UnderrunByte] =
        uint8_t((d.Options.UnderrunProtection ? cap::UnderrunProtection : 0) | 0x71);
    p[5] = 0x03;
    p[6] = uint8_t(0x29 | (d.Prevented ? 0x02 : 0)); // tray, eject, lock (+ lock state)
    PutBE16(&p[cap::MaxReadSpeed], d.Info().MaxReadKBs);
    PutBE16(&p[10], 256);
    // The field has 16 bits, so the size in KB is capped: a 64 MiB buffer is 65536 KB and would
    // wrap to 0, but is reported as 65535.
    PutBE16(&p[cap::BufferSize],
            uint16_t(std::min<uint32_t>(d.Options.BufferBytes / 1024, 0xFFFF)));
    PutBE16(&p[cap::CurrentReadSpeed], read);
    PutBE16(&p[cap::MaxWriteSpeed], d.MaxWriteKBs());
    PutBE16(&p[cap::CurrentWriteSpeed], write);
    PutBE16(&p[cap::SelectedWriteSpeed], write);
    PutBE16(&p[cap::WriteSpeedCount], uint16_t(steps.size()));
    size_t at = cap::FirstWriteSpeed;
    // Walked backwards to list the fastest speed first. Each entry is four bytes with the speed in
    // its last two; the first two stay zero.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it, at += 4)
        PutBE16(&p[at + 2], *it);
    return p;
}

bool ValidDataBlockType(uint8_t t) { return t <= 3 || (t >= 8 && t <= 13); }

TSenseCode CheckWritePage(const TDrive &d, const uint8_t *p, uint8_t length) {
    // The length excludes the page's two header bytes. A page this short is refused before its
    // fields are looked at.
    if (length < 14)
        return sense::InvalidFieldInParameterList;
    uint8_t type = wp::WriteTypeOf(p);
    if (wp::TestWriteOf(p) && !d.Info().TestWrite)
        return sense::InvalidFieldInParameterList;
    if (wp::MultiSessionOf(p) == 2)
        return sense::InvalidFieldInParameterList;
    if (d.Info().Fam == TFamily::CD &&
        (type > wp::Raw || !ValidDataBlockType(wp::DataBlockTypeOf(p))))
        return sense::InvalidFieldInParameterList;
    bool dvdMinus = d.Disc.Kind == TMedium::DVDR || d.Disc.Kind == TMedium::DVDRW;
    if (dvdMinus && type != wp::Packet && type != wp::SessionAtOnce)
        return sense::InvalidFieldInParameterList;
    return sense::NoSense;
}

} // namespace

std::array<uint8_t, WritePageSize> DefaultWritePage(TMedium m) {
    std::array<uint8_t, WritePageSize> p{};
    p[0] = WriteParamsPage;
    p[1] = WritePageSize - 2;
    p[wp::DataBlockTypeByte] = wp::DataBlockMode1;
    PutBE16(&p[wp::AudioPauseOffset], 150);
    if (InfoOf(m).Fam == TFamily::CD) {
        p[2] = wp::TrackAtOnce;
        p[3] = 0x04;
    } else if (m == TMedium::DVDR || m == TMedium::DVDRW) {
        p[2] = wp::LinkSizeValidBit | wp::Packet; // incremental
        p[3] = 0xE5; // next session allowed, fixed packets, track mode 5
        p[wp::LinkSizeByte] = 16;
        PutBE32(&p[wp::PacketSizeOffset], 16);
    } else { // page 05h hardly applies; closing a session leaves the disc appendable
        p[2] = wp::SessionAtOnce;
        p[3] = 0xC5;
    }
    return p;
}

void ModeSense10(TDrive &d, TCommand &c) {
    // The top two bits choose the view, the low six the page: 85h gives pc 2 and page 05h, the
    // default write parameters.
    uint8_t pc = c.Cdb[2] >> 6, page = c.Cdb[2] & 0x3F;
    c.Alloc = GetBE16(c.Cdb + 7);
    if (pc == 3) {
        Fail(c, sense::SavingParametersNotSupported);
        return;
    }
    if (c.Cdb[3] || (page != WriteParamsPage && page != CapabilitiesPage && page != AllPages)) {
        Fail(c, sense::InvalidFieldInCdb);
        return;
    }
    c.Reply.assign(HeaderSize, 0);
    if (page == WriteParamsPage || page == AllPages) {
        auto p = WritePage(d, pc);
        c.Reply.insert(c.Reply.end(), p.begin(), p.end());
    }
    if (page == CapabilitiesPage || page == AllPages) {
        auto p = CapabilitiesPageOf(d, pc);
        c.Reply.insert(c.Reply.end(), p.begin(), p.end());
    }
    // The length field does not count its own two bytes, and it can only be set once the pages are
    // in.
    PutBE16(c.Reply.data(), uint16_t(c.Reply.size() - 2));
}

// SPC-3 6.8: every page is checked before any is applied.
void ModeSelect10(TDrive &d, TCommand &c) {
    uint32_t length = GetBE16(c.Cdb + 7);
    if (c.Cdb[1] & 0x01) {
        Fail(c, sense::SavingParametersNotSupported);
        return;
    }
    // An empty parameter list is no error: it succeeds and changes nothing.
    if (length == 0)
        return;
    if (length < HeaderSize || c.OutLength < length) {
        Fail(c, sense::ParameterListLengthError);
        return;
    }
    const uint8_t *p = c.Out;
    const uint8_t *writePage = nullptr;
    // Bytes 6 and 7 give the length of the block descriptors, which are skipped to reach the first
    // page.
    for (size_t at = HeaderSize + GetBE16(p + 6); at < length;) {
        // The first test makes sure the page's length byte lies inside the list before the second
        // one reads it. With length 60, a page at 8 that declares 50 bytes ends at 8 + 2 + 50 = 60
        // and just fits.
        if (at + 2 > length || at + 2 + p[at + 1] > length) {
            Fail(c, sense::ParameterListLengthError);
            return;
        }
        uint8_t code = mode_page::CodeOf(p[at]);
        TSenseCode s = sense::NoSense;
        if (code == WriteParamsPage) {
            s = CheckWritePage(d, p + at, p[at + 1]);
            // Only remembered here, as a later page may still fail the command. If the page comes
            // twice, the last one is applied.
            writePage = p + at;
        } else if (code != CapabilitiesPage) {
            s = sense::InvalidFieldInParameterList;
        }
        if (s.Key) {
            Fail(c, s);
            return;
        }
        at += 2 + p[at + 1];
    }
    if (!writePage)
        return;
    // The host's page may be shorter or longer than the stored one. Bytes it does not send keep
    // their values, and extra ones are dropped.
    size_t n = std::min<size_t>(writePage[1] + 2, WritePageSize);
    std::copy(writePage + 2, writePage + n, d.WritePage.begin() + 2);
    d.Simulated.reset(); // a new simulation starts from the disc as it is
}

} // namespace vdrive
