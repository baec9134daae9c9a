// Where the user's own state lives, per system: the default virtual recorder keeps its disc
// in a folder of it.
#pragma once
#include <filesystem>

namespace vdrive {
// $XDG_STATE_HOME, else ~/.local/state, on POSIX systems; %LOCALAPPDATA% on Windows; the
// temporary directory when the variables name none.
std::filesystem::path UserStateDirectory();
// The folder of the default recorder's disc in it: the one folder a recorder creates.
std::filesystem::path DefaultDiscFolder();
} // namespace vdrive
