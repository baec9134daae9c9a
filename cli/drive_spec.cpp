/*
 * Turns a drive spec into a selected drive on a TSCSIDevice, using the SCSI transport and the
 * virtual drive module directly. OpenDrive sends a virtual address to OpenVirtual, which sets up
 * the recorder before it scans; other specs are resolved against the table that ScanDevices fills.
 * Whichever way a drive is found, SelectIndex makes the final range check and selection, while
 * failures come back as a result with a text. TidyDriveName stands apart and only rewrites a
 * string.
 */
#include "drive_spec.h"

#include "scsi/transport.h"
#include "vdrive/vdrive.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {
// The limit of three digits keeps std::stoi in range; anything longer is looked up as a path.
bool IsIndex(const std::string &s) {
    return !s.empty() && s.size() <= 3 &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

TDriveChoice Fail(TOpenResult result, std::string error) { return {result, std::move(error)}; }

TDriveChoice SelectIndex(TSCSIDevice &dev, int index) {
    // Guards both the access to dev.Drives and the cast to uint8_t, which would turn 256 into 0.
    if (index >= GetDeviceCount(dev))
        return Fail(TOpenResult::BadUsage, "no drive " + std::to_string(index) + " (" +
                                               std::to_string(GetDeviceCount(dev)) +
                                               " drives found)");
    if (!SelectDevice(dev, uint8_t(index)))
        return Fail(TOpenResult::Failed,
                    std::string("drive does not answer: ") + dev.Drives[index].Path);
    return {};
}

// An existing path is resolved through its links; one that cannot be resolved is compared as
// written.
std::string Canonical(const std::string &path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::canonical(path, ec);
    return ec ? path : p.string();
}

// Why a device path is not in the drive table: the OS's reason when it cannot be opened.
std::string WhyNotListed(const std::string &path) {
    TDeviceHandle h = InvalidDeviceHandle;
    int err = 0;
    // The open is only a test: the handle is closed again at once, and success means that the path
    // exists but is no drive in the table.
    if (!os::Open(path.c_str(), false, &h, &err))
        return "cannot open " + path + ": " + os::ErrorText(err);
    os::Close(h);
    return path + " is not an optical drive";
}

TDriveChoice SelectPath(TSCSIDevice &dev, const std::string &path) {
    std::string wanted = Canonical(path);
    for (int i = 0; i < GetDeviceCount(dev); ++i)
        if (Canonical(dev.Drives[i].Path) == wanted)
            return SelectIndex(dev, i);
    return Fail(TOpenResult::Failed, WhyNotListed(path));
}

TDriveChoice OpenVirtual(TSCSIDevice &dev, const std::string &spec) {
    vdrive::Medium medium;
    std::string file, error;
    // Parsed before attaching, to tell a badly written spec (BadUsage) from a recorder that cannot
    // be attached (Failed).
    if (!vdrive::ParseSpec(spec, &medium, &file, &error))
        return Fail(TOpenResult::BadUsage, error);
    if (!vdrive::Attach(spec, &error))
        return Fail(TOpenResult::Failed, error);
    // Has to precede the scan, which then puts the recorder at index 0.
    SetScanVirtualDrive(spec.c_str());
    ScanDevices(dev);
    return SelectIndex(dev, 0);
}
} // namespace

TDriveChoice OpenDrive(TSCSIDevice &dev, const std::string &spec) {
    if (IsVirtualPath(spec.c_str()))
        return OpenVirtual(dev, spec);
    ScanDevices(dev);
    if (spec.empty()) {
        if (GetDeviceCount(dev) == 0)
            return Fail(TOpenResult::Failed, "no drive found");
        // Without a spec the last drive is taken; the count was found to be above zero, so the
        // index cannot be -1.
        return SelectIndex(dev, GetDeviceCount(dev) - 1);
    }
    if (IsIndex(spec))
        return SelectIndex(dev, std::stoi(spec));
    return SelectPath(dev, spec);
}

std::string TidyDriveName(const std::string &name) {
    std::string s = name;
    // Matches one character before each separator, as in "1:0:0,"; "10:0:0," is left alone. Blanks
    // at the ends go only when this prefix was found.
    if (s.size() >= 6 && s[1] == ':' && s[3] == ':' && s[5] == ',') {
        s.erase(0, 6);
        auto blank = [](unsigned char c) { return c <= ' '; };
        while (!s.empty() && blank(s.front()))
            s.erase(s.begin());
        while (!s.empty() && blank(s.back()))
            s.pop_back();
    }
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A run of three spaces gives two: the first pair yields one, the third is copied by
        // itself.
        if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == ' ')
            ++i; // two spaces become one; the scan goes on after the pair
        out += s[i];
    }
    return out;
}
