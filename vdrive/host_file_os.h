// The host calls behind the disc files, one source file per system (host_file_posix.cpp,
// host_file_windows.cpp); host_file.cpp builds the atomic save on them.
#pragma once
#include <filesystem>
#include <string>
#include <system_error>

namespace vdrive::host {

// Writes the text to a new file and flushes it to the disk; a failed write leaves no file.
bool WriteDurably(const std::filesystem::path &temp, const std::string &text, std::error_code *ec);
// Renames from over to, durably.
bool MoveOver(const std::filesystem::path &from, const std::filesystem::path &to,
              std::error_code *ec);

} // namespace vdrive::host
