// The disc on the host: the sector file, and reading and saving the state file.
#include "vdrive/disc_file.h"
#include "vdrive/host_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace vdrive {
namespace {

constexpr uint64_t Block = 2048;

// A state file that is a symbolic link stays one: the save replaces what it links to.
fs::path FollowLinks(fs::path path) {
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++hops) {
        fs::path target = fs::read_symlink(path, ec);
        if (ec)
            break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

} // namespace

std::string StatePath(const std::string &file) { return file + ".state"; }

TStateStamp StampOf(const std::string &file) {
    std::string path = StatePath(file);
    std::error_code ec;
    TStateStamp s;
    s.Time = fs::last_write_time(path, ec);
    s.Exists = !ec;
    if (s.Exists)
        s.Size = fs::file_size(path, ec);
    return s;
}

bool ReadState(const std::string &file, std::string *text, bool *exists, std::string *error) {
    std::string path = StatePath(file);
    std::error_code ec;
    auto status = fs::status(path, ec);
    *exists = fs::exists(status);
    text->clear();
    if (!*exists)
        return true;
    if (!fs::is_regular_file(status)) {
        *error = "state file '" + path + "' is not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    if (!in) {
        *error = "cannot read '" + path + "'";
        return false;
    }
    *text = content.str();
    return true;
}

bool SaveState(const std::string &file, const std::string &text, std::string *error,
               int *errorNumber) {
    fs::path path = FollowLinks(StatePath(file));
    std::error_code ec;
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), ec);
    return SaveFileAtomically(path, text, error, errorNumber);
}

void TSectorFile::Reset(const std::string &path, bool readOnly) {
    File.Close();
    Path = path;
    ReadOnly = readOnly;
    Writable = false;
}

bool TSectorFile::Open(bool forWrite) {
    if (File.IsOpen() && (Writable || !forWrite))
        return true;
    File.Close();
    if (forWrite) {
        fs::path p(Path);
        std::error_code ec;
        if (p.has_parent_path())
            fs::create_directories(p.parent_path(), ec);
    }
    Writable = File.Open(Path, forWrite) && forWrite;
    return File.IsOpen();
}

bool TSectorFile::Read(uint64_t lba, uint32_t blocks, uint8_t *out) {
    size_t length = size_t(blocks) * Block;
    int64_t got = 0;
    if (Open(false)) {
        got = File.ReadAt(lba * Block, out, length);
        if (got < 0)
            return false;
    } else if (errno != ENOENT) {
        return false;
    }
    // Past the end of the file, or before it exists: nothing was written there.
    std::memset(out + got, 0, length - size_t(got));
    return true;
}

bool TSectorFile::Write(uint64_t lba, uint32_t blocks, const uint8_t *data) {
    if (ReadOnly) {
        errno = EROFS;
        return false;
    }
    return Open(true) && File.WriteAt(lba * Block, data, size_t(blocks) * Block);
}

void TSectorFile::Erase() {
    File.Close();
    Writable = false;
    std::error_code ec;
    if (!ReadOnly && fs::exists(Path, ec))
        fs::resize_file(Path, 0, ec);
}

} // namespace vdrive
