// `drives`, `info` and `speeds`: what the drives and the current disc are.
#include "info_command.h"

#include "component/speed_rules.h"
#include "drive_choice.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <string>

namespace {
const char *YesNo(bool b) { return b ? "yes" : "no"; }

// Removes spaces only, and only at the end; unlike TidyDriveName it leaves the prefix and inner
// spaces of a drive name as they are.
std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// The words appear both in the printed text and in the JSON, so changing one changes the output of
// both forms.
const char *StatusName(TDiscStatus status) {
    switch (status) {
    case TDiscStatus::NoDisc: return "none";
    case TDiscStatus::Blank: return "blank";
    case TDiscStatus::Appendable: return "appendable";
    case TDiscStatus::Incomplete: return "incomplete";
    case TDiscStatus::Complete: return "complete";
    case TDiscStatus::Other: break;
    }
    return "other";
}

// Sectors of 2048 bytes, with an MB of 1024 * 1024 bytes, so 512 sectors make 1 MB. The conversion
// to double comes first and keeps the fraction.
double Megabytes(int64_t sectors) { return double(sectors) * 2048 / (1024 * 1024); }

std::string FreeSpace(int64_t sectors) {
    // A negative count stands for a size that is not known; 0 is a real value and prints as "0
    // sectors (0.0 MB)".
    if (sectors < 0)
        return "unknown";
    char mb[32];
    std::snprintf(mb, sizeof mb, "%.1f", Megabytes(sectors));
    return std::to_string(sectors) + " sectors (" + mb + " MB)";
}

// "8x (11080 KB/s)": the multiple, and the KB/s between the parenthesis and the unit.
TJson SpeedEntry(const std::string &entry) {
    // std::stoul stops at the first character that is not a digit, so "11080 KB/s)" gives 11080.
    // An entry without a parenthesis gets 0.
    size_t open = entry.find('(');
    return {{"multiple", MultipleOfEntry(entry)},
            {"kbs", open == std::string::npos ? 0 : std::stoul(entry.substr(open + 1))}};
}
} // namespace

// The asterisk marks the last drive, the one OpenDrive takes when no spec is given. The two spaces
// after the other indexes keep the names in one column.
void PrintDrives(TZavBurnerPro &burner, std::ostream &out) {
    int count = burner.GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        out << i << (i == count - 1 ? "* " : "  ") << TrimRight(burner.GetDeviceName(uint8_t(i)));
        // A virtual recorder is shown with its path, which tells the user the address behind the
        // entry.
        if (burner.IsVirtualDevice(uint8_t(i)))
            out << "  [" << burner.GetDevicePath(uint8_t(i)) << "]";
        out << '\n';
    }
}

// Describes the selected drive, so one must have been selected before the call. InfoJson reports
// the same facts, and a field added here usually belongs there too.
void PrintInfo(TZavBurnerPro &burner, std::ostream &out) {
    uint8_t type = burner.GetDiscType();
    out << "drive: " << TidyDriveName(burner.GetDeviceName(burner.GetSelectedDevice())) << '\n';
    // A uint8_t would be streamed as a character, hence the cast to int; the session and track
    // numbers need it as well.
    out << "disc type: " << int(type) << " (" << DiscTypeName(type) << ")\n";
    out << "erasable: " << YesNo(burner.IsDiscErasable()) << '\n';
    out << "sessions: " << int(burner.GetSessionCount()) << '\n';
    out << "last track: " << int(burner.GetLastTrackNumber()) << '\n';
    out << "max write speed: " << burner.GetMaxWriteSpeed() << " KB/s\n";
    out << "current write speed: " << burner.GetCurrentWriteSpeed() << " KB/s\n";
    out << "current read speed: " << burner.GetCurrentReadSpeed() << " KB/s\n";
    out << "can write: " << YesNo(burner.CanWrite()) << '\n';
    out << "underrun protection: " << YesNo(burner.OffersUnderrunProtection()) << '\n';
    TDiscLayout layout = burner.GetDiscLayout();
    out << "disc status: " << StatusName(layout.Status) << '\n';
    for (const TSessionExtent &s : layout.Sessions)
        out << "session " << s.Number << ": start " << s.Start << ", " << s.Sectors << " sectors"
            << (s.Incomplete ? " (incomplete)" : "") << '\n';
    out << "free space: " << FreeSpace(layout.FreeSectors) << '\n';
    if (!layout.VolumeLabel.empty())
        out << "volume label: " << layout.VolumeLabel << '\n';
    // The note goes to stderr, which keeps the listing on out free of anything but its "name:
    // value" and session lines.
    if (layout.Status == TDiscStatus::Incomplete)
        std::cerr << "plivanto-cli: "
                  << TZavBurnerPro::IncompleteSessionNote(layout.Sessions.back().Number) << '\n';
}

void PrintSpeeds(TZavBurnerPro &burner, std::ostream &out) {
    for (const std::string &entry : BuildSpeedList(burner))
        out << entry << '\n';
}

// Index and default follow the same rule as PrintDrives: with three drives, the entry with index 2
// has "default" true. The path is given for real drives too, not just for virtual ones.
TJson DrivesJson(TZavBurnerPro &burner) {
    TJson drives = TJson::array();
    const int count = burner.GetDeviceCount();
    for (int i = 0; i < count; ++i)
        drives.push_back({{"index", i},
                          {"name", TrimRight(burner.GetDeviceName(uint8_t(i)))},
                          {"path", burner.GetDevicePath(uint8_t(i))},
                          {"virtual", burner.IsVirtualDevice(uint8_t(i))},
                          {"default", i == count - 1}});
    return {{"type", "drives"}, {"drives", drives}};
}

// Unlike the printed form it needs no cast for the small integers, because JSON stores a uint8_t
// as a number.
TJson InfoJson(TZavBurnerPro &burner) {
    const uint8_t type = burner.GetDiscType();
    TJson info = {{"type", "info"},
                  {"drive", TidyDriveName(burner.GetDeviceName(burner.GetSelectedDevice()))},
                  {"disc_type", type},
                  {"disc_type_name", DiscTypeName(type)},
                  {"erasable", burner.IsDiscErasable()},
                  {"session_count", burner.GetSessionCount()},
                  {"last_track", burner.GetLastTrackNumber()},
                  {"max_write_speed_kbs", burner.GetMaxWriteSpeed()},
                  {"current_write_speed_kbs", burner.GetCurrentWriteSpeed()},
                  {"current_read_speed_kbs", burner.GetCurrentReadSpeed()},
                  {"can_write", burner.CanWrite()},
                  {"underrun_protection", burner.OffersUnderrunProtection()}};
    const TDiscLayout layout = burner.GetDiscLayout();
    info["disc_status"] = StatusName(layout.Status);
    // Made an array explicitly, so that a disc without sessions gives [] and not null.
    info["sessions"] = TJson::array();
    for (const TSessionExtent &s : layout.Sessions)
        info["sessions"].push_back({{"number", s.Number},
                                    {"start", s.Start},
                                    {"sectors", s.Sectors},
                                    {"incomplete", s.Incomplete}});
    // An unknown size becomes null in both fields below, so a reader never meets a negative number
    // of sectors or megabytes.
    const bool known = layout.FreeSectors >= 0;
    info["free_sectors"] = known ? TJson(layout.FreeSectors) : TJson();
    info["free_mb"] = known ? TJson(Megabytes(layout.FreeSectors)) : TJson();
    // A missing label is null here, where PrintInfo leaves its line out.
    info["volume_label"] = layout.VolumeLabel.empty() ? TJson() : TJson(layout.VolumeLabel);
    return info;
}

TJson SpeedsJson(TZavBurnerPro &burner) {
    TJson speeds = TJson::array();
    // Passed to BuildSpeedList so that numbers come as bare digits. SpeedEntry depends on this:
    // with a grouping mark, "11,080" would be read as 11.
    const auto plain = [](uint64_t value) { return std::to_string(value); };
    for (const std::string &entry : BuildSpeedList(burner, plain))
        if (entry != "Max")
            speeds.push_back(SpeedEntry(entry));
    return {
        {"type", "speeds"}, {"max_write_speed_kbs", burner.GetMaxWriteSpeed()}, {"speeds", speeds}};
}
