// MODE SENSE (10) and MODE SELECT (10) for the Write Parameters page 05h (MMC-5 7.5.4) and
// the CD/DVD Capabilities and Mechanical Status page 2Ah (MMC-3 6.3.11).
#include "vdrive/drive.h"

#include <algorithm>

namespace vdrive {
namespace {

constexpr uint8_t WriteParamsPage = 0x05, CapabilitiesPage = 0x2A, AllPages = 0x3F;
constexpr size_t HeaderSize = 8;

std::vector<uint8_t> WritePage(const TDrive &d, uint8_t pc) {
    std::array<uint8_t, WritePageSize> p = d.WritePage;
    if (pc == 2)
        p = DefaultWritePage(d.Disc.Kind);
    if (pc == 1) { // changeable: every field the host may set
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
    std::vector<uint8_t> p(32 + 4 * steps.size(), 0);
    p[0] = CapabilitiesPage;
    p[1] = uint8_t(p.size() - 2);
    if (pc == 1)
        return p; // nothing here can be changed
    bool defaults = pc == 2;
    uint16_t read = defaults ? d.Info().MaxReadKBs : d.ReadKBs;
    uint16_t write = defaults ? d.MaxWriteKBs() : d.WriteKBs;
    p[2] = 0x3F;                           // reads CD-R, CD-RW, method 2, DVD-ROM, DVD-R, DVD-RAM
    p[3] = d.Options.Writer ? 0x37 : 0x00; // writes CD-R, CD-RW, DVD-R, DVD-RAM; test write
    p[4] = uint8_t((d.Options.UnderrunProtection ? 0x80 : 0) | 0x71);
    p[5] = 0x03;
    p[6] = uint8_t(0x29 | (d.Prevented ? 0x02 : 0)); // tray, eject, lock (+ lock state)
    PutBE16(&p[8], d.Info().MaxReadKBs);
    PutBE16(&p[10], 256);
    PutBE16(&p[12], uint16_t(std::min<uint32_t>(d.Options.BufferBytes / 1024, 0xFFFF)));
    PutBE16(&p[14], read);
    PutBE16(&p[18], d.MaxWriteKBs());
    PutBE16(&p[20], write);
    PutBE16(&p[28], write);
    PutBE16(&p[30], uint16_t(steps.size()));
    size_t at = 32;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it, at += 4)
        PutBE16(&p[at + 2], *it);
    return p;
}

bool ValidDataBlockType(uint8_t t) { return t <= 3 || (t >= 8 && t <= 13); }

TSenseCode CheckWritePage(const TDrive &d, const uint8_t *p, uint8_t length) {
    if (length < 14)
        return sense::InvalidFieldInParameterList;
    uint8_t type = p[2] & 0x0F;
    bool test = p[2] & 0x10;
    if (test && !d.Info().TestWrite)
        return sense::InvalidFieldInParameterList;
    if ((p[3] >> 6) == 2)
        return sense::InvalidFieldInParameterList;
    if (d.Info().Fam == Family::CD && (type > 3 || !ValidDataBlockType(p[4] & 0x0F)))
        return sense::InvalidFieldInParameterList;
    bool dvdMinus = d.Disc.Kind == Medium::DVDR || d.Disc.Kind == Medium::DVDRW;
    if (dvdMinus && type != 0 && type != 2)
        return sense::InvalidFieldInParameterList;
    return sense::NoSense;
}

} // namespace

std::array<uint8_t, WritePageSize> DefaultWritePage(Medium m) {
    std::array<uint8_t, WritePageSize> p{};
    p[0] = WriteParamsPage;
    p[1] = WritePageSize - 2;
    p[4] = 0x08; // mode 1, 2048 bytes
    PutBE16(&p[14], 150);
    if (InfoOf(m).Fam == Family::CD) {
        p[2] = 0x01; // track at once
        p[3] = 0x04;
    } else if (m == Medium::DVDR || m == Medium::DVDRW) {
        p[2] = 0x20; // incremental, link size valid
        p[3] = 0xE5; // next session allowed, fixed packets, track mode 5
        p[5] = 16;
        PutBE32(&p[10], 16);
    } else { // page 05h hardly applies; closing a session leaves the disc appendable
        p[2] = 0x02;
        p[3] = 0xC5;
    }
    return p;
}

void ModeSense10(TDrive &d, TCommand &c) {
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
    PutBE16(c.Reply.data(), uint16_t(c.Reply.size() - 2));
}

// SPC-3 6.8: every page is checked before any is applied.
void ModeSelect10(TDrive &d, TCommand &c) {
    uint32_t length = GetBE16(c.Cdb + 7);
    if (c.Cdb[1] & 0x01) {
        Fail(c, sense::SavingParametersNotSupported);
        return;
    }
    if (length == 0)
        return;
    if (length < HeaderSize || c.OutLength < length) {
        Fail(c, sense::ParameterListLengthError);
        return;
    }
    const uint8_t *p = c.Out;
    const uint8_t *writePage = nullptr;
    for (size_t at = HeaderSize + GetBE16(p + 6); at < length;) {
        if (at + 2 > length || at + 2 + p[at + 1] > length) {
            Fail(c, sense::ParameterListLengthError);
            return;
        }
        uint8_t code = p[at] & 0x3F;
        TSenseCode s = sense::NoSense;
        if (code == WriteParamsPage) {
            s = CheckWritePage(d, p + at, p[at + 1]);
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
    size_t n = std::min<size_t>(writePage[1] + 2, WritePageSize);
    std::copy(writePage + 2, writePage + n, d.WritePage.begin() + 2);
    d.Simulated.reset(); // a new simulation starts from the disc as it is
}

} // namespace vdrive
