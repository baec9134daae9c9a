// Where the user's own state lives, per system: the default virtual recorder keeps its disc
// in a folder of it.
#pragma once
#include <filesystem>

namespace vdrive {
// $XDG_STATE_HOME, else ~/.local/state, on POSIX systems; %LOCALAPPDATA% on Windows; the
// temporary directory when the variables name none.
std::filesystem::path UserStateDirectory();
} // namespace vdrive
