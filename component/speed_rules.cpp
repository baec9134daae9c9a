// Speed entries: multiples of the disc type's 1x, and the list of speeds a drive takes.
#include "speed_rules.h"

#include "qrxZavBPro.h"

#include <algorithm>
#include <cctype>
#include <cmath>

// Turns speed multiples into KB/s and back through the disc type's 1x unit. To build the list,
// each multiple is set on the drive and the speed it took is read back; an entry chosen later is
// parsed to its multiple, which is converted by the same rounding when it is applied.
double SpeedUnit(uint8_t discType) { return DiscTraits(discType).SpeedUnit; }

namespace {
// Rounds to the nearest integer with halves to even, whatever the FPU's mode.
long RoundHalfEven(double v) {
    double r = std::round(v);
    // std::round takes halves away from zero, so an exact half is redone at half size: 2.5 gives 2
    // * round(1.25) = 2.
    if (std::fabs(v - std::trunc(v)) == 0.5)
        r = 2.0 * std::round(v / 2.0);
    return long(r);
}
} // namespace

uint16_t SpeedOfMultiple(int multiple, uint8_t discType) {
    long v = RoundHalfEven(multiple * SpeedUnit(discType));
    // Without the clamp, 9999 x 1385 would wrap in 16 bits; it becomes 65535.
    return uint16_t(std::clamp(v, 0L, 65535L));
}

int MultipleOfEntry(const std::string &entry) {
    std::string s = entry;
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    if (s == "max")
        return 0;
    size_t x = s.find('x');
    // Without an "x" the whole text is taken, so "8" parses like "8x".
    std::string digits = s.substr(0, x);
    // Four digits at most keep std::stoi from overflowing.
    if (digits.empty() || digits.size() > 4 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return -1;
    return std::stoi(digits);
}

bool ApplyWriteSpeed(TZavBurnerPro &burner, int multiple) {
    return burner.SetSpeed(0, SpeedOfMultiple(multiple, burner.GetDiscType()));
}

std::string GroupThousands(uint64_t value) {
    std::string digits = std::to_string(value), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::vector<std::string>
BuildSpeedList(TZavBurnerPro &burner, const std::function<std::string(uint64_t)> &groupThousands) {
    std::vector<std::string> list{"Max"};
    uint8_t type = burner.GetDiscType();
    double unit = SpeedUnit(type);
    long n = RoundHalfEven(burner.GetMaxWriteSpeed() / unit);
    for (long m = n; m >= 1; --m) {
        burner.SetSpeed(0, SpeedOfMultiple(int(m), type));
        uint16_t took = burner.GetCurrentWriteSpeed();
        std::string entry =
            std::to_string(RoundHalfEven(took / unit)) + "x (" + groupThousands(took) + " KB/s)";
        // A drive may take one speed for several multiples: if 7x and 6x of a DVD both read back
        // 8310, "6x" is listed once.
        if (std::find(list.begin(), list.end(), entry) == list.end())
            list.push_back(entry);
    }
    return list;
}
