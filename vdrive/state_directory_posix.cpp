// The user's state directory on POSIX systems, after the XDG base directories.
#include "vdrive/state_directory.h"

#include <cstdlib>

namespace vdrive {
namespace {
std::string Env(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}
} // namespace

std::filesystem::path UserStateDirectory() {
    std::filesystem::path dir = Env("XDG_STATE_HOME");
    if (dir.empty() && !Env("HOME").empty())
        dir = std::filesystem::path(Env("HOME")) / ".local" / "state";
    if (dir.empty()) {
        std::error_code ec;
        dir = std::filesystem::temp_directory_path(ec);
    }
    return dir;
}
} // namespace vdrive
