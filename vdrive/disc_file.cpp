// The disc on the host: the sector file, and reading and saving the state file.
#include "vdrive/disc_file.h"
#include "vdrive/host_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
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
    Stream.close();
    Path = path;
    ReadOnly = readOnly;
    Writable = false;
}

bool TSectorFile::Open(bool forWrite) {
    if (Stream.is_open() && (Writable || !forWrite))
        return true;
    Stream.close();
    std::error_code ec;
    if (forWrite) {
        fs::path p(Path);
        if (p.has_parent_path())
            fs::create_directories(p.parent_path(), ec);
        if (!fs::exists(p, ec))
            std::ofstream(p, std::ios::binary).close();
        Stream.open(Path, std::ios::in | std::ios::out | std::ios::binary);
        Writable = Stream.is_open();
        return Writable;
    }
    if (!fs::exists(Path, ec))
        return false;
    Stream.open(Path, std::ios::in | std::ios::binary);
    Writable = false;
    return Stream.is_open();
}

bool TSectorFile::Read(uint64_t lba, uint32_t blocks, uint8_t *out) {
    std::memset(out, 0, blocks * Block);
    if (!Open(false))
        return true; // no file yet: nothing was ever written
    Stream.clear();
    Stream.seekg(std::streamoff(lba * Block));
    Stream.read(reinterpret_cast<char *>(out), std::streamsize(blocks * Block));
    bool ok = !Stream.bad();
    Stream.clear();
    return ok;
}

bool TSectorFile::Write(uint64_t lba, uint32_t blocks, const uint8_t *data) {
    if (ReadOnly || !Open(true))
        return false;
    Stream.clear();
    Stream.seekp(std::streamoff(lba * Block));
    Stream.write(reinterpret_cast<const char *>(data), std::streamsize(blocks * Block));
    Stream.flush();
    return bool(Stream);
}

bool TSectorFile::Flush() {
    if (Stream.is_open())
        Stream.flush();
    return !Stream.is_open() || bool(Stream);
}

void TSectorFile::Erase() {
    Stream.close();
    Writable = false;
    std::error_code ec;
    if (!ReadOnly && fs::exists(Path, ec))
        fs::resize_file(Path, 0, ec);
}

} // namespace vdrive
