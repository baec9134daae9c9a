// Drive discovery: builds the drive table from the OS's optical drives, with the virtual
// recorder first so that the last entry (the one selected at start-up) is a real drive
// whenever there is one; falls back to the ASPI layer when no drive is found.
#include "qrxSCSILib.h"
#include "transport.h"

#include "vdrive/vdrive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {
std::mutex VirtualSpecLock;
std::optional<std::string> VirtualSpecOverride;

std::string ScanVirtualDrive() {
    std::lock_guard<std::mutex> guard(VirtualSpecLock);
    return VirtualSpecOverride ? *VirtualSpecOverride : vdrive::DefaultSpec();
}

// Clears the whole record except the two fields that outlive a scan.
void ClearDeviceRecord(TSCSIDevice &dev) {
    bool burnProof = dev.BurnProof;
    TMessageQueue *notify = dev.NotifyWindow;
    dev.~TSCSIDevice();
    new (&dev) TSCSIDevice();
    dev.BurnProof = burnProof;
    dev.NotifyWindow = notify;
}

void CopyText(char *dst, size_t size, const std::string &src) {
    std::snprintf(dst, size, "%s", src.c_str());
}

std::string Field(const uint8_t *reply, int from, int length) {
    return std::string(reinterpret_cast<const char *>(reply + from), size_t(length));
}

void SendScanInquiry(TSCSIDevice &dev, TSCSIRequest &req) {
    req.Flags = FlagsDataIn;
    req.BufLen = 64;
    req.BufPointer = dev.IOBuffer;
    req.CDBLen = 6;
    req.CDB[0] = 0x12;
    req.CDB[4] = 0x40;
    req.SenseLen = 24;
    req.Cmd = SC_EXEC_SCSI_CMD;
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

void FillEntry(TDriveEntry &e, const TScanCandidate &c, uint8_t ha, uint8_t target, uint8_t lun,
               uint8_t *inquiry, bool completed) {
    std::string vendor, product, revision;
    InquiryFields(inquiry, completed, &vendor, &product, &revision);
    e.Letter = c.Letter;
    e.HostAdapter = ha;
    e.Target = target;
    e.Lun = lun;
    CopyText(e.Path, sizeof e.Path, c.Path);
    std::snprintf(e.Name, sizeof e.Name, "%d:%d:%d,%s: %s %s %s ", ha, target, lun,
                  NameLocation(c).c_str(), vendor.c_str(), product.c_str(), revision.c_str());
}

bool OpenEither(const char *path, TDeviceHandle *h) {
    int err = 0;
    return TransportOpen(path, true, h, &err) || TransportOpen(path, false, h, &err);
}

// Drives without an address get host adapter numbers above every real one and follow the
// addressed drives, in the order they were found.
void AppendBackEntries(TSCSIDevice &dev, int front, int back) {
    int next = 0;
    for (int i = 0; i < front; ++i)
        next = std::max(next, dev.Drives[i].HostAdapter + 1);
    for (int k = 0; k < back; ++k) {
        TDriveEntry e = dev.Drives[MaxDrives - 1 - k];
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

bool PassThroughPass(TSCSIDevice &dev) {
    std::vector<TScanCandidate> candidates;
    if (std::string spec = ScanVirtualDrive(); !spec.empty())
        candidates.push_back({'?', spec});
    for (TScanCandidate &c : os::ScanCandidates())
        candidates.push_back(std::move(c));

    int front = 0, back = 0;
    for (const TScanCandidate &c : candidates) {
        if (front + back >= MaxDrives)
            break;
        TDeviceHandle h = InvalidDeviceHandle;
        if (!OpenEither(c.Path.c_str(), &h))
            continue;
        uint8_t ha = 0, target = 0, lun = 0;
        bool addressed = TransportQueryAddress(c.Path.c_str(), h, &ha, &target, &lun);
        TDriveEntry &e = addressed ? dev.Drives[front++] : dev.Drives[MaxDrives - 1 - back++];
        if (!addressed)
            ha = target = lun = 0;
        dev.DriveLetter = c.Letter;
        CopyText(dev.DevicePath, sizeof dev.DevicePath, c.Path);
        dev.Handle = h;

        TSCSIRequest req{};
        SendScanInquiry(dev, req);
        bool completed = ExecutePassThrough(dev, req) == SS_COMP;
        FillEntry(e, c, ha, target, lun, dev.IOBuffer, completed);

        TransportClose(dev.DevicePath, dev.Handle);
        dev.Handle = InvalidDeviceHandle;
    }
    if (front + back == 0)
        return false;
    dev.Initialized = true;
    dev.UseSPTI = true;
    AppendBackEntries(dev, front, back);
    return true;
}

bool AspiPass(TSCSIDevice &dev) {
    dev.DriveCount = 0;
    if (!aspi::Load() || aspi::SupportInfo() == 0)
        return false;
    dev.Initialized = true;
    uint8_t adapters = aspi::HostAdapterCount();
    if (adapters == 0)
        adapters = 7;
    for (uint8_t ha = 0; ha < adapters; ++ha)
        for (uint8_t target = 0; target < 8; ++target)
            for (uint8_t lun = 0; lun < 7; ++lun) {
                TSCSIRequest req{};
                SendScanInquiry(dev, req);
                req.HaId = ha;
                req.Target = target;
                req.Lun = lun;
                aspi::Execute(req);
                if (req.Status != SS_COMP || dev.IOBuffer[0] != 5 || dev.DriveCount >= MaxDrives)
                    continue;
                char letter = FindDriveLetter(dev, ha, target, lun);
                uint8_t number = 0;
                if (aspi::DiskInfo(ha, target, lun, &number))
                    letter = char('A' + number);
                TScanCandidate c{letter ? letter : '?', ""};
                if (c.Letter == '?')
                    c.Path.clear();
                else
                    c.Path = std::string("\\\\.\\") + c.Letter + ":";
                FillEntry(dev.Drives[dev.DriveCount++], c, ha, target, lun, dev.IOBuffer, true);
            }
    return true;
}
} // namespace

void SetScanVirtualDrive(const char *spec) {
    std::lock_guard<std::mutex> guard(VirtualSpecLock);
    VirtualSpecOverride = spec ? spec : "";
}

void ResetScanVirtualDrive() {
    std::lock_guard<std::mutex> guard(VirtualSpecLock);
    VirtualSpecOverride.reset();
}

bool ScanDevices(TSCSIDevice &dev) {
    ClearDeviceRecord(dev);
    dev.DriveCount = 0;
    return PassThroughPass(dev) || AspiPass(dev);
}

uint8_t GetDeviceCount(const TSCSIDevice &dev) { return dev.DriveCount; }

const char *GetDeviceName(const TSCSIDevice &dev, uint8_t index) {
    return index < dev.DriveCount ? dev.Drives[index].Name : nullptr;
}

char FindDriveLetter(TSCSIDevice &, uint8_t hostAdapter, uint8_t target, uint8_t lun) {
    for (const TScanCandidate &c : os::ScanCandidates()) {
        if (c.Letter == '?')
            continue;
        TDeviceHandle h = InvalidDeviceHandle;
        if (!OpenEither(c.Path.c_str(), &h))
            continue;
        uint8_t ha = 0, t = 0, l = 0;
        bool match = os::QueryAddress(c.Path.c_str(), h, &ha, &t, &l) && ha == hostAdapter &&
                     t == target && l == lun;
        os::Close(h);
        if (match)
            return c.Letter;
    }
    return 0;
}
