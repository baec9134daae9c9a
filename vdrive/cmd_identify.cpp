// INQUIRY, REQUEST SENSE, TEST UNIT READY, REZERO UNIT, START STOP UNIT, PREVENT ALLOW.
#include "vdrive/drive.h"

#include <cstring>

namespace vdrive {
namespace {

void PutText(uint8_t *p, const char *text, size_t width) {
    std::memset(p, ' ', width);
    std::memcpy(p, text, std::min(width, std::strlen(text)));
}

} // namespace

// SPC-3 6.4.2 standard INQUIRY data, 96 bytes.
void Inquiry(TDrive &d, TCommand &c) {
    if ((c.Cdb[1] & 0x01) || c.Cdb[2]) {
        Fail(c, sense::InvalidFieldInCdb); // no vital product data pages
        return;
    }
    c.Alloc = GetBE16(c.Cdb + 3);
    c.Reply.assign(96, 0);
    uint8_t *r = c.Reply.data();
    r[0] = 0x05; // CD/DVD device
    r[1] = 0x80; // removable
    r[2] = 0x00;
    r[3] = 0x32; // response data format 2, ATAPI transport version 3
    r[4] = 96 - 5;
    PutText(r + 8, "PLIVANTO", 8);
    PutText(r + 16, d.Info().Product, 16);
    PutText(r + 32, "1.00", 4);
}

// Fixed-format sense: what the unit would report now.
void RequestSense(TDrive &d, TCommand &c) {
    c.Alloc = c.Cdb[4];
    c.Reply.assign(FixedSenseLength, 0);
    auto now = Clock::now();
    TSenseCode s = sense::NoSense;
    int progress = -1;
    if (d.Busy(now)) {
        s = d.BusySense;
        progress = d.BusyProgress(now);
    } else if (d.TrayIsOpen(now)) {
        s = sense::MediumNotPresentTrayOpen;
    }
    EncodeFixedSense(s, progress, c.Reply.data());
}

void TestUnitReady(TDrive &, TCommand &) {}

// An obsolete SCSI-2 command that recorders still accept (it seeks to LBA 0).
void RezeroUnit(TDrive &, TCommand &) {}

// START STOP UNIT LoEj/Start (MMC-5): 1/0 opens the tray, 1/1 closes it; the disc stays in
// the tray.
void StartStopUnit(TDrive &d, TCommand &c) {
    bool loej = c.Cdb[4] & 0x02, start = c.Cdb[4] & 0x01;
    if (!loej)
        return;
    if (start) {
        d.TrayOpen = false;
        return;
    }
    if (d.Prevented) {
        Fail(c, sense::MediumRemovalPrevented);
        return;
    }
    d.Simulated.reset();
    d.Save();
    d.TrayOpen = true;
    d.TrayOpenedAt = Clock::now();
}

void PreventAllowRemoval(TDrive &d, TCommand &c) { d.Prevented = c.Cdb[4] & 0x01; }

// Polled only; the media class is the one with events: no change to report, and whether a
// disc is there (it is, unless the tray is open).
void GetEventStatusNotification(TDrive &d, TCommand &c) {
    constexpr uint8_t MediaClass = 0x10;
    c.Alloc = GetBE16(c.Cdb + 7);
    if (!(c.Cdb[1] & 0x01)) {
        Fail(c, sense::InvalidFieldInCdb);
        return;
    }
    c.Reply.assign(4, 0);
    c.Reply[3] = MediaClass;
    if (!(c.Cdb[4] & MediaClass)) {
        c.Reply[1] = 2;
        c.Reply[2] = 0x80; // no event available
        return;
    }
    c.Reply[1] = 6;
    c.Reply[2] = 0x04;
    c.Reply.resize(8, 0);
    c.Reply[5] = d.TrayIsOpen(Clock::now()) ? 0x01 : 0x02;
}

} // namespace vdrive
