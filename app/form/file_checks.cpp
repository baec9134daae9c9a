// ImageUnit: file checks over std::filesystem, with names taken as UTF-8 on every system.
#include "file_checks.h"

#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

// The char8_t string makes the path read the bytes as UTF-8; a plain char string would be read in
// the system's narrow encoding, which on Windows may differ.
fs::path PathOf(const std::string &utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path &path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool IsFolder(const std::string &name) {
    std::error_code error;
    return !name.empty() && fs::is_directory(PathOf(name), error);
}

bool FileExists(const std::string &name) {
    std::error_code error;
    return !name.empty() && fs::exists(PathOf(name), error) && !IsFolder(name);
}

std::string OpenFailureReason(const std::string &name) {
    // The order narrows the cause down: missing, then a folder, then unreadable. The last text is
    // left for a name that opens here as a plain stream.
    if (!FileExists(name) && !IsFolder(name))
        return "no file of that name exists";
    if (IsFolder(name))
        return "it is a folder";
    if (!std::ifstream(PathOf(name), std::ios::binary).is_open())
        return "it may not be read";
    return "it is neither a file nor a disk";
}

std::string CanonicalName(const std::string &name) {
    std::error_code error;
    if (name.empty())
        return {};
    // Resolving needs an existing path, so a missing one ends as an empty name.
    const fs::path canonical = fs::canonical(PathOf(name), error);
    return error ? std::string() : Utf8Of(canonical);
}

std::string FolderName(const std::string &folder) {
    fs::path path = PathOf(folder).lexically_normal();
    // "/tmp/src/" keeps its last slash when normalised and so has no filename; its parent is
    // "/tmp/src". A root has no relative part, is left alone and gives an empty name.
    if (!path.has_filename() && path.has_relative_path())
        path = path.parent_path();
    return Utf8Of(path.filename());
}
