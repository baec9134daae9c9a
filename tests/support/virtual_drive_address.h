// The drive address of a virtual recorder: "virtual:MEDIUM:FILE".
#pragma once
#include <filesystem>
#include <string>

inline std::string VirtualDriveAddress(const std::string &medium,
                                       const std::filesystem::path &disc) {
    return "virtual:" + medium + ":" + disc.string();
}
