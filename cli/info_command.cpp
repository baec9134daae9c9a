#include "info_command.h"

#include "drive_spec.h"
#include "scsi/transport.h"

#include <string>

namespace {
const char *YesNo(bool b) { return b ? "yes" : "no"; }

std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}
} // namespace

void PrintDrives(TSCSIDevice &dev, std::ostream &out) {
    int count = GetDeviceCount(dev);
    for (int i = 0; i < count; ++i) {
        const TDriveEntry &e = dev.Drives[i];
        out << i << (i == count - 1 ? "* " : "  ") << TrimRight(e.Name);
        if (IsVirtualPath(e.Path))
            out << "  [" << e.Path << "]";
        out << '\n';
    }
}

void PrintInfo(TSCSIDevice &dev, std::ostream &out) {
    uint8_t type = GetDiscType(dev);
    out << "drive: " << TidyDriveName(dev.Drives[dev.SelectedIndex].Name) << '\n';
    out << "disc type: " << int(type) << " (" << DiscTypeName(type) << ")\n";
    out << "erasable: " << YesNo(IsDiscErasable(dev)) << '\n';
    out << "sessions: " << int(GetSessionCount(dev)) << '\n';
    out << "last track: " << int(GetLastTrackNumber(dev)) << '\n';
    out << "max write speed: " << GetMaxWriteSpeed(dev) << " KB/s\n";
    out << "current write speed: " << GetCurrentWriteSpeed(dev) << " KB/s\n";
    out << "current read speed: " << GetCurrentReadSpeed(dev) << " KB/s\n";
    out << "can write: " << YesNo(CanWrite(dev)) << '\n';
    out << "underrun protection: " << YesNo(OffersUnderrunProtection(dev)) << '\n';
}
