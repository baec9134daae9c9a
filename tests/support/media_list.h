// The media the virtual recorder offers, by the name a drive address uses and by the name a
// parameterized test carries ("dvd+r-dl" is "dvdplusr_dl").
#pragma once
#include <ostream>
#include <string>
#include <string_view>

struct TTestMedium {
    const char *Name;     // as in "virtual:dvd+r-dl:FILE"
    const char *TestName; // letters, digits and '_' only
};

// A parameter shows as its medium name in test listings.
inline void PrintTo(const TTestMedium &medium, std::ostream *os) { *os << medium.Name; }

// Every medium the recorder can write, in the order the recorder lists them.
inline constexpr TTestMedium WritableMedia[] = {
    {"cd-r", "cd_r"},
    {"cd-rw", "cd_rw"},
    {"dvd-r", "dvd_r"},
    {"dvd-rw", "dvd_rw"},
    {"dvd-rw-ro", "dvd_rw_ro"},
    {"dvd+r", "dvdplusr"},
    {"dvd+r-dl", "dvdplusr_dl"},
    {"dvd+rw", "dvdplusrw"},
    {"dvd-ram", "dvd_ram"},
    {"bd-r", "bd_r"},
    {"bd-re", "bd_re"},
};

// The pressed discs, loaded from an ISO image.
inline constexpr TTestMedium ReadOnlyMedia[] = {
    {"cd-rom", "cdrom"},
    {"dvd-rom", "dvdrom"},
    {"bd-rom", "bdrom"},
};

// The test name of a medium of either list; a name of neither stops the test program.
std::string MediumTestName(std::string_view medium);

// For INSTANTIATE_TEST_SUITE_P over WritableMedia or ReadOnlyMedia.
struct TTestMediumName {
    template <typename Info> std::string operator()(const Info &info) const {
        return info.param.TestName;
    }
};
