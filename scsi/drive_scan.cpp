// Drive discovery: builds the drive table from the OS's optical drives, with the virtual
// recorder first so that the last entry (the one selected at start-up) is a real drive
// whenever there is one; falls back to the ASPI layer when no drive is found.
#include "drive_table.h"
#include "os_backend.h"
#include "qrxSCSILib.h"
#include "transport.h"
#include "wire/opcodes.h"

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {
// Guards VirtualSpecOverride, which the setters may change while a scan in another thread reads
// it.
std::mutex VirtualSpecLock;
// No value means the default virtual drive; an empty list means no virtual drive at all.
std::optional<std::vector<std::string>> VirtualSpecOverride;

// Returns a copy taken under the lock, so the scan itself runs without holding it.
std::vector<std::string> ScanVirtualDrives() {
    std::lock_guard<std::mutex> guard(VirtualSpecLock);
    if (VirtualSpecOverride)
        return *VirtualSpecOverride;
    std::string spec = DefaultVirtualDrive();
    return spec.empty() ? std::vector<std::string>{} : std::vector<std::string>{spec};
}

// Clears the whole record except the two fields that outlive a scan.
void ClearDeviceRecord(TSCSIDevice &dev) {
    bool burnProof = dev.BurnProof;
    TMessageQueue *notify = dev.NotifyWindow;
    static const TSCSIDevice Blank{}; // too large for a thread's stack
    dev = Blank;
    dev.BurnProof = burnProof;
    dev.NotifyWindow = notify;
}

void CopyText(char *dst, size_t size, const std::string &src) {
    std::snprintf(dst, size, "%s", src.c_str());
}

void SendScanInquiry(TSCSIDevice &dev, TSCSIRequest &req) {
    req.Flags = FlagsDataIn;
    req.BufLen = 64;
    req.BufPointer = dev.IOBuffer;
    req.CDBLen = OpcodeInfo(op::Inquiry).CdbLength;
    req.CDB[0] = op::Inquiry;
    // The allocation length in the CDB, 40h, equals the 64 bytes of BufLen; change both together.
    req.CDB[4] = 0x40;
    req.SenseLen = 24;
    req.Cmd = SC_EXEC_SCSI_CMD;
}

// Fills the table from both ends: addressed drives from index 0 upwards, the others from the last
// index downwards. Finds in the order addressed, unaddressed, addressed land at 0, MaxDrives - 1
// and 1, and AppendBackEntries then moves the middle one to 2.
bool PassThroughPass(TSCSIDevice &dev) {
    std::vector<TScanCandidate> candidates;
    for (std::string &spec : ScanVirtualDrives())
        candidates.push_back({'?', std::move(spec)});
    for (TScanCandidate &c : os::ScanCandidates())
        candidates.push_back(std::move(c));

    int front = 0, back = 0;
    for (const TScanCandidate &c : candidates) {
        // Stopping at MaxDrives in total keeps the two ends from overwriting each other.
        if (front + back >= MaxDrives)
            break;
        TDeviceHandle h = InvalidDeviceHandle;
        int err = 0;
        if (!TransportOpenDevice(c.Path.c_str(), &h, &err))
            continue;
        uint8_t ha = 0, target = 0, lun = 0;
        bool addressed = TransportQueryAddress(c.Path.c_str(), h, &ha, &target, &lun);
        TDriveEntry &e = addressed ? dev.Drives[front++] : dev.Drives[MaxDrives - 1 - back++];
        if (!addressed)
            ha = target = lun = 0;
        // The INQUIRY is sent through the device record, so the record stands for this candidate
        // until its handle is closed below.
        dev.DriveLetter = c.Letter;
        CopyText(dev.DevicePath, sizeof dev.DevicePath, c.Path);
        dev.Handle = h;

        TSCSIRequest req{};
        SendScanInquiry(dev, req);
        bool completed = ExecutePassThrough(dev, req) == SS_COMP;
        // A drive that opened but failed the INQUIRY still gets an entry; with completed false,
        // the stale bytes in IOBuffer are ignored and the name has no vendor text.
        FillDriveEntry(e, c, ha, target, lun, dev.IOBuffer, completed);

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
    // A count of zero is not taken as "no adapters"; addresses on seven of them are probed
    // instead.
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
                // Keeps only CD/DVD devices (type 5). Once the table is full, further finds are
                // passed over.
                if (req.Status != SS_COMP || dev.IOBuffer[0] != 5 || dev.DriveCount >= MaxDrives)
                    continue;
                char letter = FindDriveLetter(dev, ha, target, lun);
                uint8_t number = 0;
                // A drive number from the layer takes precedence over the letter found by address:
                // number 3 gives 'D', and the path becomes \\.\D: below.
                if (aspi::DiskInfo(ha, target, lun, &number))
                    letter = char('A' + number);
                TScanCandidate c{letter ? letter : '?', ""};
                if (c.Letter == '?')
                    c.Path.clear();
                else
                    c.Path = std::string("\\\\.\\") + c.Letter + ":";
                FillDriveEntry(dev.Drives[dev.DriveCount++], c, ha, target, lun, dev.IOBuffer,
                               true);
            }
    // True says that the layer worked, not that it found a drive; DriveCount may still be 0.
    return true;
}
} // namespace

void SetScanVirtualDrive(const char *spec) {
    std::vector<std::string> specs;
    // Null or empty text installs an empty list, which turns the virtual drive off.
    // ResetScanVirtualDrive is the way back to the default.
    if (spec && *spec)
        specs.emplace_back(spec);
    SetScanVirtualDrives(specs);
}

void SetScanVirtualDrives(const std::vector<std::string> &specs) {
    std::lock_guard<std::mutex> guard(VirtualSpecLock);
    VirtualSpecOverride = specs;
}

void ResetScanVirtualDrive() {
    std::lock_guard<std::mutex> guard(VirtualSpecLock);
    VirtualSpecOverride.reset();
}

bool ScanDevices(TSCSIDevice &dev) {
    ClearDeviceRecord(dev);
    dev.DriveCount = 0;
    // The ASPI pass runs only when the first pass could open no drive.
    return PassThroughPass(dev) || AspiPass(dev);
}

uint8_t GetDeviceCount(const TSCSIDevice &dev) { return dev.DriveCount; }

const char *GetDeviceName(const TSCSIDevice &dev, uint8_t index) {
    // The pointer leads into the device record, so a new scan changes the text behind it.
    return index < dev.DriveCount ? dev.Drives[index].Name : nullptr;
}

char FindDriveLetter(TSCSIDevice &, uint8_t hostAdapter, uint8_t target, uint8_t lun) {
    for (const TScanCandidate &c : os::ScanCandidates()) {
        if (c.Letter == '?')
            continue;
        TDeviceHandle h = InvalidDeviceHandle;
        int err = 0;
        if (!TransportOpenDevice(c.Path.c_str(), &h, &err))
            continue;
        uint8_t ha = 0, t = 0, l = 0;
        bool match = os::QueryAddress(c.Path.c_str(), h, &ha, &t, &l) && ha == hostAdapter &&
                     t == target && l == lun;
        // Closed before the match is acted on, so that returning early does not leave the handle
        // open.
        os::Close(h);
        if (match)
            return c.Letter;
    }
    // Zero means that no lettered drive has this address; AspiPass turns it into '?'.
    return 0;
}
