// The drive table: entries filled from the scan, display names, unaddressed drives last.
#include "drive_table.h"
#include "transport.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {
std::string Field(const uint8_t *reply, int from, int length) {
    return std::string(reinterpret_cast<const char *>(reply + from), size_t(length));
}

// Vendor, product and revision of a CD/DVD device (type 5) with control characters turned
// into spaces; empty fields for anything else.
void InquiryFields(uint8_t *reply, bool completed, std::string *vendor, std::string *product,
                   std::string *revision) {
    vendor->clear();
    product->clear();
    revision->clear();
    if (!completed || reply[0] != 5)
        return;
    for (int i = 8; i < 48; ++i)
        if (reply[i] < 0x20)
            reply[i] = ' ';
    *vendor = Field(reply, 8, 8);
    *product = Field(reply, 16, 16);
    *revision = Field(reply, 32, 4);
}

// Where the letter stands in the display name: the letter, or the device path on platforms
// without letters, or "virtual" for the virtual recorder.
std::string NameLocation(const TScanCandidate &c) {
    if (IsVirtualPath(c.Path.c_str()))
        return "virtual";
    if (c.Letter != '?')
        return std::string(1, c.Letter);
    return c.Path;
}
} // namespace

void FillDriveEntry(TDriveEntry &e, const TScanCandidate &c, uint8_t ha, uint8_t target,
                    uint8_t lun, uint8_t *inquiry, bool completed) {
    std::string vendor, product, revision;
    InquiryFields(inquiry, completed, &vendor, &product, &revision);
    e.Letter = c.Letter;
    e.HostAdapter = ha;
    e.Target = target;
    e.Lun = lun;
    std::snprintf(e.Path, sizeof e.Path, "%s", c.Path.c_str());
    std::snprintf(e.Name, sizeof e.Name, "%d:%d:%d,%s: %s %s %s ", ha, target, lun,
                  NameLocation(c).c_str(), vendor.c_str(), product.c_str(), revision.c_str());
}

// Drives without an address get host adapter numbers above every real one and follow the
// addressed drives, in the order they were found.
void AppendBackEntries(TSCSIDevice &dev, int front, int back) {
    int next = 0;
    for (int i = 0; i < front; ++i)
        next = std::max(next, dev.Drives[i].HostAdapter + 1);
    // Taken out first: with a full table the back entries and their new places overlap.
    std::vector<TDriveEntry> found;
    for (int k = 0; k < back; ++k)
        found.push_back(dev.Drives[MaxDrives - 1 - k]);
    for (int k = 0; k < back; ++k) {
        TDriveEntry &e = found[size_t(k)];
        e.HostAdapter = uint8_t(next + k);
        e.Name[0] = char('0' + e.HostAdapter);
        e.Name[2] = '0';
        e.Name[4] = '0';
        dev.Drives[front + k] = e;
    }
    for (int i = front + back; i < MaxDrives; ++i)
        dev.Drives[i] = TDriveEntry{};
    dev.DriveCount = uint8_t(front + back);
}
