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

// Keeps a disc as two host files, one with the raw sectors and one beside it with the state text.
// The free functions find, check, stamp, read and replace the state file, going through symbolic
// links to the file they lead to. The class serves sector reads and writes by block number: it
// must be given a path first, opens the file when a transfer needs it, and keeps the handle for
// the next one.
constexpr uint64_t Block = 2048;

// A state file that is a symbolic link stays one: the save replaces what it links to.
fs::path FollowLinks(fs::path path) {
    std::error_code ec;
    // The hop limit ends the walk when links form a circle.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++hops) {
        fs::path target = fs::read_symlink(path, ec);
        if (ec)
            break;
        // A relative target counts from the folder of the link: /a/x.state linking to ../b/y
        // becomes /a/../b/y.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// A bare file name has an empty parent path, which names no folder to look up, hence the dot.
fs::path FolderOf(const fs::path &file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// Not there at all; a folder the host will not show (no permission) is left to the writes.
bool Missing(const fs::path &path) {
    std::error_code ec;
    return fs::status(path, ec).type() == fs::file_type::not_found;
}

} // namespace

std::string StatePath(const std::string &file) { return file + ".state"; }

bool FoldersExist(const std::string &file, bool madeOnWrite, std::string *error) {
    fs::path folder = FolderOf(file);
    if (!madeOnWrite && Missing(folder)) {
        *error = "the folder '" + folder.string() + "' of disc file '" + file + "' does not exist";
        return false;
    }
    std::string state = StatePath(file);
    std::error_code ec;
    // Without a link the state file lies beside the disc file, whose folder was dealt with above.
    if (!fs::is_symlink(fs::symlink_status(state, ec)))
        return true;
    fs::path target = FollowLinks(state);
    folder = FolderOf(target);
    if (!Missing(target) || !Missing(folder))
        return true;
    *error = "state file '" + state + "' links to '" + target.string() + "', whose folder '" +
             folder.string() + "' does not exist";
    return false;
}

TStateStamp StampOf(const std::string &file) {
    std::string path = StatePath(file);
    std::error_code ec;
    TStateStamp s;
    s.Time = fs::last_write_time(path, ec);
    // The time lookup doubles as the existence test. Without a file the size stays 0, so two
    // stamps of an absent file compare equal.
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
    // A failed open shows here. An empty file sets the fail bit on content, not on in, so it reads
    // as empty text and succeeds.
    if (!in) {
        *error = "cannot read '" + path + "'";
        return false;
    }
    *text = content.str();
    return true;
}

bool SaveState(const std::string &file, const std::string &text, std::string *error,
               int *errorNumber) {
    return SaveFileAtomically(FollowLinks(StatePath(file)), text, error, errorNumber);
}

void TSectorFile::Reset(const std::string &path, bool readOnly) {
    File.Close();
    Path = path;
    ReadOnly = readOnly;
    Writable = false;
}

bool TSectorFile::Open(bool forWrite) {
    // A writable handle also serves reads, but one opened for reading is closed and reopened at
    // the first write.
    if (File.IsOpen() && (Writable || !forWrite))
        return true;
    File.Close();
    Writable = File.Open(Path, forWrite) && forWrite;
    return File.IsOpen();
}

bool TSectorFile::Read(uint64_t lba, uint32_t blocks, uint8_t *out) {
    size_t length = size_t(blocks) * Block;
    int64_t got = 0;
    if (Open(false)) {
        // A short count is no failure: if 8192 bytes are wanted and 5000 come back, the last 3192
        // are zeroed below. A file that does not exist leaves got at 0, so the whole buffer is
        // zeroed.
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
        // Callers take the reason for a failure from errno, so it must be set here, where no
        // system call does it.
        errno = EROFS;
        return false;
    }
    return Open(true) && File.WriteAt(lba * Block, data, size_t(blocks) * Block);
}

bool TSectorFile::Erase(int *error) {
    // The handle is dropped before the file is resized by path; the next transfer opens it again.
    File.Close();
    Writable = false;
    std::error_code ec;
    if (!ReadOnly && fs::exists(Path, ec))
        fs::resize_file(Path, 0, ec);
    if (ec)
        *error = ec.default_error_condition().value();
    return !ec;
}

} // namespace vdrive
