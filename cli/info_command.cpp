// `drives`, `info` and `speeds`: what the drives and the current disc are.
#include "info_command.h"

#include "component/speed_rules.h"
#include "drive_choice.h"

#include <string>

namespace {
const char *YesNo(bool b) { return b ? "yes" : "no"; }

std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}
} // namespace

void PrintDrives(TZavBurnerPro &burner, std::ostream &out) {
    int count = burner.GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        out << i << (i == count - 1 ? "* " : "  ") << TrimRight(burner.GetDeviceName(uint8_t(i)));
        if (burner.IsVirtualDevice(uint8_t(i)))
            out << "  [" << burner.GetDevicePath(uint8_t(i)) << "]";
        out << '\n';
    }
}

void PrintInfo(TZavBurnerPro &burner, std::ostream &out) {
    uint8_t type = burner.GetDiscType();
    out << "drive: " << TidyDriveName(burner.GetDeviceName(burner.GetSelectedDevice())) << '\n';
    out << "disc type: " << int(type) << " (" << DiscTypeName(type) << ")\n";
    out << "erasable: " << YesNo(burner.IsDiscErasable()) << '\n';
    out << "sessions: " << int(burner.GetSessionCount()) << '\n';
    out << "last track: " << int(burner.GetLastTrackNumber()) << '\n';
    out << "max write speed: " << burner.GetMaxWriteSpeed() << " KB/s\n";
    out << "current write speed: " << burner.GetCurrentWriteSpeed() << " KB/s\n";
    out << "current read speed: " << burner.GetCurrentReadSpeed() << " KB/s\n";
    out << "can write: " << YesNo(burner.CanWrite()) << '\n';
    out << "underrun protection: " << YesNo(burner.OffersUnderrunProtection()) << '\n';
}

void PrintSpeeds(TZavBurnerPro &burner, std::ostream &out) {
    for (const std::string &entry : BuildSpeedList(burner))
        out << entry << '\n';
}
