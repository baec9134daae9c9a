// How front ends turn "Nx" into a drive speed and list the speeds a drive takes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TZavBurnerPro;

// Single speed in the drive's KB/s (1000 bytes): DVD 1385, Blu-ray and HD DVD 4495.5, else
// (CD, double-density CD, unknown) 176.46.
double SpeedUnit(uint8_t discType);
// N x the unit, rounded to the nearest integer, halves to even.
uint16_t SpeedOfMultiple(int multiple, uint8_t discType);
// The multiple of a speed entry: 0 for "Max", else the number before the first "x"; -1
// when the text is neither.
int MultipleOfEntry(const std::string &entry);
// Sets the speed of an entry ("Max", "8x", "8x (11,080 KB/s)") for writing; the read speed
// asked for is the drive's maximum.
bool ApplyWriteSpeed(TZavBurnerPro &burner, int multiple);
// "11,080": thousands separated by commas.
std::string GroupThousands(uint64_t value);
// "Max", then one entry per distinct speed the drive takes, highest first, probed from the
// drive's maximum down to 1x: "8x (11,080 KB/s)", the KB/s written by groupThousands (a
// window passes the user's regional form). Leaves the drive at the last speed probed.
std::vector<std::string>
BuildSpeedList(TZavBurnerPro &burner,
               const std::function<std::string(uint64_t)> &groupThousands = GroupThousands);
