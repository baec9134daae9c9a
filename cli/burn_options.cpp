// `burn` options: --speed and --cache refused when out of range, the cache capped with a word.
#include "burn_options.h"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace {
// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes outside ASCII.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The empty string is refused explicitly: std::all_of is true for it, and std::stoi in the callers
// would then throw. A sign is no digit, so "-1" fails too.
bool AllDigits(const std::string &s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Validator for CLI11: an empty result accepts the value, any other text is the error shown to the
// user.
std::string CheckSpeed(const std::string &value) {
    if (ParseSpeed(value) >= 0)
        return "";
    return "expected Nx with N from 1 to " + std::to_string(MaxSpeedMultiple) + ", or max; got '" +
           value + "'";
}

// Nine digits at most reach std::stoi, and 999999999 still fits an int, so the check itself cannot
// throw.
std::string CheckCache(const std::string &value) {
    // Past nine digits the conversion to a number decides.
    if (AllDigits(value) && (value.size() > 9 || std::stoi(value) >= MinCacheMB))
        return "";
    return "the read-ahead cache takes at least " + std::to_string(MinCacheMB) + " MB; got '" +
           value + "'";
}
} // namespace

int ParseSpeed(const std::string &text) {
    std::string s = Lower(text);
    if (s == "max")
        return 0;
    // For an empty s the length wraps round to the largest size_t and substr gives "", which the
    // size test below refuses.
    std::string digits = s.substr(0, s.size() - 1);
    // Two digits at most keep std::stoi in range: "100x" is refused here by its length, "65x" only
    // by the range test below.
    if (s.size() < 2 || s.back() != 'x' || digits.size() > 2 || !AllDigits(digits))
        return -1;
    int n = std::stoi(digits);
    // "0x" gives -1, since 0 already stands for "max".
    return n >= 1 && n <= MaxSpeedMultiple ? n : -1;
}

// CLI11 keeps references to the fields of s and fills them while parsing, so s must outlive the
// parse.
void AddBurnOptions(CLI::App *burn, TBurnSettings &s) {
    burn->add_option("--speed", s.Speed,
                     "Write speed: Nx (a multiple of the disc's 1x, at most " +
                         std::to_string(MaxSpeedMultiple) + ") or max")
        ->check(CheckSpeed);
    CLI::Option *testWrite =
        burn->add_flag("--test-write", s.TestWrite, "Simulate: the laser stays off");
    burn->add_flag("--finalize", s.Finalize, "Close the disc: no further session");
    burn->add_flag("--no-underrun-protection", s.NoUnderrunProtection,
                   "Do not ask the drive for buffer-underrun protection");
    burn->add_option("--cache", s.CacheMB,
                     "Read-ahead cache in MB (at least 2; more than the cache can hold is capped)")
        ->check(CheckCache);
    burn->add_option("--sha256", s.Options.Sha256File,
                     "Write the image's SHA-256 to this file, as sha256sum writes it");
    // A test write records nothing, so a read-back could only fail.
    burn->add_flag("--verify", s.Options.Verify,
                   "Read the disc back afterwards and compare it with what was written")
        ->excludes(testWrite);
}

void ApplyBurnSettings(TZavBurnerPro &burner, TBurnSettings &s) {
    burner.SetTestWrite(s.TestWrite);
    burner.SetFinalizeDisc(s.Finalize);
    burner.SetBurnProof(!s.NoUnderrunProtection);
    // A negative value means that --cache was not given, and the burner's own size stays.
    if (s.CacheMB >= 0) {
        burner.SetCacheSize(uint32_t(s.CacheMB));
        // The size is read back because the burner may hold less than was asked for; the burn goes
        // on with what it holds.
        if (uint32_t held = burner.GetCacheSize(); held != uint32_t(s.CacheMB))
            std::cerr << "plivanto-cli: --cache " << s.CacheMB
                      << " is more than the cache can hold; using " << held << " MB\n";
    }
    // Only stored here: RunBurn hands the multiple to ApplyBurnSpeed before it writes.
    s.Options.SpeedMultiple = ParseSpeed(s.Speed);
}
