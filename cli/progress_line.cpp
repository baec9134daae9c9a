// The burn's one-line progress display: phase, megabytes, percent, speed, buffer, ETA.
#include "progress_line.h"

#include "component/speed_rules.h"

#include <cmath>
#include <cstdio>

namespace {
std::string Trim(const std::string &s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    // A string of spaces only has no first non-space; substr would throw on npos, so the result is
    // an empty string.
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Formats that use one number ignore b, as printf evaluates surplus arguments and drops them.
std::string Printf(const char *format, double a, double b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string Duration(double seconds) {
    // Rounding comes before the split, so 59.6 seconds gives 1:00 and not 0:60; 3725 gives
    // 1:02:05.
    auto s = long(std::lround(seconds));
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}
} // namespace

std::string FormatSpeed(double bytesPerSecond, double unitKBs) {
    // The two figures use different units: 5562368 bytes per second are 5,432 KB/s of 1024 bytes,
    // while the factor counts in 1000 bytes, 5562.4 / 176.46 = 31.5x.
    return GroupThousands(uint64_t(std::lround(bytesPerSecond / 1024))) + " KB/s (" +
           Printf("%.1fx", bytesPerSecond / 1000 / unitKBs) + ")";
}

std::string FormatProgress(const TProgressSnapshot &s) {
    constexpr double MB = 1024.0 * 1024.0;
    if (s.ElapsedSeconds >= 0)
        return Trim(s.StateLabel) + "  " + Duration(s.ElapsedSeconds) + " elapsed";
    std::string line = Trim(s.StateLabel) + "  " +
                       Printf("%.2f/%.2f MB", double(s.DoneSectors) * 2048 / MB,
                              double(s.TotalSectors) * 2048 / MB);
    if (s.TotalSectors > 0)
        line += Printf("  %.2f%%", double(s.DoneSectors) * 100.0 / double(s.TotalSectors));
    if (!s.Transfer)
        return s.Waiting ? line + "  waiting for the drive " + Duration(s.WaitingSeconds) : line;
    double bytesPerSecond = double(s.SpeedKBs) * 1024;
    if (s.SpeedKBs > 0)
        line += "  " + FormatSpeed(bytesPerSecond, s.UnitKBs);
    if (s.BufferLength > 0 && s.BufferFree <= s.BufferLength)
        line += Printf("  buffer %.0f%%",
                       double(s.BufferLength - s.BufferFree) * 100.0 / s.BufferLength);
    // A speed above zero keeps the division defined. With 27160 sectors left at 5432 KB/s,
    // 55623680 / 5562368 gives 10 seconds, shown as 0:10.
    if (s.SpeedKBs > 0 && s.TotalSectors > s.DoneSectors)
        line += "  ETA " + Duration(double(s.TotalSectors - s.DoneSectors) * 2048 / bytesPerSecond);
    return line;
}
