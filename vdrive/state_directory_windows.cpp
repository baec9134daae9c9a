// The user's state directory on Windows: the local (not roaming) application data.
#include "vdrive/state_directory.h"

#include <cstdlib>

namespace vdrive {
std::filesystem::path UserStateDirectory() {
    const char *local = std::getenv("LOCALAPPDATA");
    if (local && *local)
        return local;
    std::error_code ec;
    return std::filesystem::temp_directory_path(ec);
}
} // namespace vdrive
