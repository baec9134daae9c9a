// Drive strings "virtual:MEDIUM:FILE", and the one of the scan's own virtual recorder.
#include "vdrive/backend.h"
#include "vdrive/state_directory.h"
#include "vdrive/vdrive.h"

#include <cstdlib>
#include <filesystem>

namespace vdrive {
namespace {

// Used only in the error text; ParseMedium decides what is accepted, so a new medium has to be
// added in both.
constexpr const char *MediumList = "cd-r, cd-rw, dvd-r, dvd-rw, dvd-rw-ro, dvd+r, dvd+r-dl, "
                                   "dvd+rw, dvd-ram, bd-r, bd-re, cd-rom, dvd-rom, bd-rom";

} // namespace

std::filesystem::path DefaultDiscFolder() { return UserStateDirectory() / "plivanto"; }

bool ParseSpec(const std::string &spec, TMedium *medium, std::string *file, std::string *error) {
    const std::string prefix = VirtualPathPrefix;
    // Only the first colon after the prefix separates, so the file name may contain colons itself,
    // as in a path with a drive letter.
    size_t colon = spec.find(':', prefix.size());
    if (spec.rfind(prefix, 0) != 0 || colon == std::string::npos || colon + 1 >= spec.size()) {
        *error = "a virtual drive is virtual:MEDIUM:FILE";
        return false;
    }
    std::string name = spec.substr(prefix.size(), colon - prefix.size());
    if (!ParseMedium(name, medium)) {
        *error = "unknown medium '" + name + "' (one of " + MediumList + ")";
        return false;
    }
    *file = spec.substr(colon + 1);
    return true;
}

std::string DefaultSpec() {
    // The value "none" yields an empty address; other values are returned unchecked.
    if (const char *value = std::getenv("PLIVANTO_VIRTUAL_DRIVE"))
        return std::string(value) == "none" ? "" : value;
    std::filesystem::path file = DefaultDiscFolder() / "virtual-dvd+rw.img";
    return std::string(VirtualPathPrefix) + "dvd+rw:" + file.string();
}

TOptions EnvironmentOptions() {
    TOptions options;
    const char *value = std::getenv("PLIVANTO_VIRTUAL_PACE");
    if (!value || !*value)
        return options;
    char *end = nullptr;
    unsigned long kbs = std::strtoul(value, &end, 10);
    // The whole value must be a number that fits the 16-bit speed field. "8000x" or 70000 leaves
    // the defaults. ThrottleTopSpeed is needed as well, because SelectWriteSpeed otherwise treats
    // the top step as unthrottled.
    if (*end == '\0' && kbs >= 1 && kbs <= 65535) {
        options.MaxWriteSpeedKBs = uint16_t(kbs);
        options.ThrottleTopSpeed = true;
    }
    return options;
}

} // namespace vdrive

std::string VirtualDefaultAddress() { return vdrive::DefaultSpec(); }
