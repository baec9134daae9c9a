// CLOSE TRACK/SESSION, RESERVE TRACK, BLANK, FORMAT UNIT, READ FORMAT CAPACITIES, SEND DISC
// STRUCTURE.
#include "vdrive/drive.h"

namespace vdrive {
namespace {

bool Any(TMedium m, std::initializer_list<TMedium> list) {
    for (TMedium x : list)
        if (x == m)
            return true;
    return false;
}

// Which FORMAT UNIT format types (MMC-5 6.5.4.2) each medium takes.
bool FormatTypeAllowed(TMedium m, uint8_t type) {
    switch (m) {
    case TMedium::DVDPlusRW: return type == 0x26;
    case TMedium::DVDRW: return type == 0x00 || type == 0x10 || type == 0x15;
    case TMedium::DVDRWRO: return type == 0x00 || type == 0x10 || type == 0x13 || type == 0x15;
    case TMedium::DVDRAM: return type == 0x00 || type == 0x01;
    case TMedium::BDRE: return type == 0x00 || type == 0x30 || type == 0x31;
    case TMedium::BDR: return type == 0x00 || type == 0x32;
    default: return false;
    }
}

void ChangeMedium(TDrive &d, TMedium m) {
    if (d.Disc.Kind == m)
        return;
    d.Disc.Kind = m;
    d.WritePage = DefaultWritePage(m);
}

// Overwritable media have no tracks to close; finalizing and stopping a format are no-ops.
TSenseCode CloseOverwritable(TMedium m, uint8_t function) {
    if (m == TMedium::DVDPlusRW && function <= 3)
        return sense::NoSense;
    if (m == TMedium::DVDRWRO && function >= 1 && function <= 3)
        return sense::NoSense;
    return sense::InvalidFieldInCdb;
}

TSenseCode CloseSequential(TDrive &d, TDisc &disc, uint8_t function, uint32_t track) {
    TMedium m = disc.Kind;
    bool plusR = m == TMedium::DVDPlusR || m == TMedium::DVDPlusRDL;
    // On CD, DVD-R and DVD-RW the Multi-session field of page 05h decides whether 010b
    // leaves the disc open (11b) or finalizes it. On DVD+R, DVD+R DL and BD-R 010b only
    // closes the session: 101b and 110b finalize.
    bool keepOpen = (d.WritePage[3] >> 6) == 3 || plusR || m == TMedium::BDR;
    switch (function) {
    case 1: return CloseTrack(disc, track);
    case 2: return CloseSession(disc, keepOpen);
    case 4: return m == TMedium::DVDPlusRDL ? CloseSession(disc, true) : sense::InvalidFieldInCdb;
    case 5: return plusR ? Finalize(disc) : sense::InvalidFieldInCdb;
    case 6: return plusR || m == TMedium::BDR ? Finalize(disc) : sense::InvalidFieldInCdb;
    default: return sense::InvalidFieldInCdb;
    }
}

// Before the disc's state says blank: a file the host will not let go of keeps the disc as
// it was, and the command fails with the host's reason.
bool EmptyDiscFile(TDrive &d, TCommand &c) {
    int error = 0;
    if (d.Sectors.Erase(&error))
        return true;
    FailOnHost(c, sense::WriteError, error, THostTask::EmptyDisc);
    return false;
}

} // namespace

void CloseTrackSession(TDrive &d, TCommand &c) {
    uint8_t function = c.Cdb[2] & 0x07;
    uint32_t track = GetBE16(c.Cdb + 4);
    const auto &info = d.Info();
    TSenseCode s;
    if (info.ReadOnly)
        s = sense::CannotWriteIncompatibleFormat;
    else if (!info.Sequential)
        s = CloseOverwritable(d.Disc.Kind, function);
    else
        s = CloseSequential(d, d.Target(), function, track);
    if (s.Key) {
        Fail(c, s);
        return;
    }
    if (d.TestWrite()) {
        if (function != 1)
            d.Simulated.reset(); // the simulation ends; nothing was recorded
    } else {
        d.Changed(true);
    }
}

void ReserveTrack(TDrive &d, TCommand &c) {
    const auto &info = d.Info();
    TSenseCode s = sense::NoSense;
    if (info.ReadOnly)
        s = sense::CannotWriteIncompatibleFormat;
    else if (!info.Sequential)
        s = sense::IncompatibleMedium;
    else if (c.Cdb[1] & 0x01) // ARSV: reservation by LBA is not offered
        s = sense::InvalidFieldInCdb;
    else
        s = ReserveTrack(d.Target(), GetBE32(c.Cdb + 5));
    if (s.Key) {
        Fail(c, s);
        return;
    }
    if (!d.TestWrite())
        d.Changed(true);
}

// Blanking types 000b (whole disc) and 001b (minimal); the unit then stays NOT READY,
// OPERATION IN PROGRESS, for the configured time.
void Blank(TDrive &d, TCommand &c) {
    uint8_t type = c.Cdb[1] & 0x07;
    TMedium m = d.Disc.Kind;
    if (!Any(m, {TMedium::CDRW, TMedium::DVDRW, TMedium::DVDRWRO})) {
        Fail(c, IsReadOnly(m) ? sense::CannotWriteIncompatibleFormat : sense::IncompatibleMedium);
        return;
    }
    if (type > 1) {
        Fail(c, sense::InvalidFieldInCdb);
        return;
    }
    if (!EmptyDiscFile(d, c))
        return;
    BlankDisc(d.Disc);
    ChangeMedium(d, m == TMedium::DVDRWRO ? TMedium::DVDRW : m);
    d.Simulated.reset();
    d.Changed(true);
    d.StartLongOperation(sense::OperationInProgress);
    if (!(c.Cdb[1] & 0x10))
        c.ReturnAt = d.BusyUntil;
}

// FORMAT UNIT with FmtData and format code 001b: a 4-byte header (byte 1 bit 1 Immed,
// descriptor length 8) and one format descriptor (number of blocks, type << 2 | sub-type).
void FormatUnit(TDrive &d, TCommand &c) {
    TMedium m = d.Disc.Kind;
    if ((c.Cdb[1] & 0x17) != 0x11) {
        Fail(c, sense::InvalidFieldInCdb);
        return;
    }
    if (!Any(m, {TMedium::DVDPlusRW, TMedium::DVDRW, TMedium::DVDRWRO, TMedium::DVDRAM,
                 TMedium::BDRE, TMedium::BDR})) {
        Fail(c, sense::CannotFormatIncompatibleMedium);
        return;
    }
    if (c.OutLength < 12) {
        Fail(c, sense::ParameterListLengthError);
        return;
    }
    const uint8_t *p = c.Out;
    uint8_t type = p[8] >> 2;
    if (GetBE16(p + 2) != 8 || !FormatTypeAllowed(m, type)) {
        Fail(c, sense::InvalidFieldInParameterList);
        return;
    }
    if (m == TMedium::BDR) {
        if (!d.Disc.Sessions.empty()) {
            Fail(c, sense::CannotFormatIncompatibleMedium); // only a blank BD-R
            return;
        }
        d.Disc.Formatted = true;
    } else {
        if (!EmptyDiscFile(d, c))
            return;
        BlankDisc(d.Disc);
        ChangeMedium(d, m == TMedium::DVDRW ? TMedium::DVDRWRO : m);
    }
    d.Simulated.reset();
    d.Changed(true);
    d.StartLongOperation(sense::FormatInProgress);
    if (!(p[1] & 0x02))
        c.ReturnAt = d.BusyUntil;
}

// SEND DISC STRUCTURE for DVD: 0Fh time stamp (DVD-R/-RW), 20h layer boundary (DVD+R DL).
void SendDvdStructure(TDrive &d, TCommand &c) {
    uint8_t format = c.Cdb[7];
    uint32_t length = GetBE16(c.Cdb + 8);
    TMedium m = d.Disc.Kind;
    if (d.Info().Fam != TFamily::DVD) {
        Fail(c, sense::IncompatibleMedium);
        return;
    }
    if (c.OutLength < length || (length && length < 4)) {
        Fail(c, sense::ParameterListLengthError);
        return;
    }
    bool ok = (format == 0x0F && Any(m, {TMedium::DVDR, TMedium::DVDRW, TMedium::DVDRWRO})) ||
              (format == 0x20 && m == TMedium::DVDPlusRDL);
    if (!ok)
        Fail(c, sense::InvalidFieldInCdb);
}

// The type-dependent parameter each format is offered with (a drive's defaults: the block
// length, or the DVD-RW packet size in ECC blocks).
uint32_t FormatParameter(TMedium m, uint8_t type) {
    if (type == 0x10 || type == 0x13 || type == 0x15)
        return 16;
    if (type == 0x00 && (m == TMedium::DVDRW || m == TMedium::DVDRWRO || m == TMedium::DVDRAM))
        return 2048;
    return 0;
}

void ReadFormatCapacities(TDrive &d, TCommand &c) {
    TMedium m = d.Disc.Kind;
    std::vector<uint8_t> formats;
    constexpr uint8_t Types[] = {0x00, 0x01, 0x10, 0x13, 0x15, 0x26, 0x30, 0x31, 0x32};
    for (uint8_t type : Types)
        if (FormatTypeAllowed(m, type))
            formats.push_back(type);
    // The current descriptor: formatted (10b) on a disc that formats, else the capacity of a
    // disc of unknown format (11b), as such a disc has no formatted size to report.
    bool formatted = !formats.empty() && (m != TMedium::BDR || d.Disc.Formatted);
    uint8_t descriptor = formats.empty() ? 0x03 : formatted ? 0x02 : 0x01;
    c.Reply.assign(12 + 8 * formats.size(), 0);
    c.Reply[3] = uint8_t(8 * (1 + formats.size()));
    PutBE32(&c.Reply[4], d.Disc.Capacity);
    c.Reply[8] = descriptor;
    PutBE24(&c.Reply[9], 2048);
    for (size_t i = 0; i < formats.size(); ++i) {
        uint8_t *f = &c.Reply[12 + 8 * i];
        PutBE32(f, d.Disc.Capacity);
        f[4] = uint8_t(formats[i] << 2);
        PutBE24(f + 5, FormatParameter(m, formats[i]));
    }
    c.Alloc = GetBE16(c.Cdb + 7);
}

} // namespace vdrive
