// The host's file system through lstat, readlink and readdir.
#include "fs/host_files.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Entries and folders are looked up one call at a time, with nothing left open afterwards.
// StatHostPath describes the entry itself, so a link to a folder comes back as a link;
// ListHostFolder gives bare names, which the caller joins to the path. Both report a failed system
// call through Fail, which takes the reason from errno, while PrefetchHostFile drops its failures
// silently.
bool Fail(const std::filesystem::path &path, std::string *error) {
    *error = PathText(path) + ": " + std::strerror(errno);
    return false;
}

} // namespace

THostName HostName(const std::filesystem::path &name) {
    THostName out;
    out.Name = NameFromBytes(name.native(), &out.Raw);
    return out;
}

std::string HostArgument(const std::string &systemText) { return systemText; }

bool StatHostPath(const std::filesystem::path &path, THostStat *out, std::string *error) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return Fail(path, error);
    *out = {};
    // Permission bits with set-user-ID, set-group-ID and sticky; the type bits are left out.
    out->Mode = st.st_mode & 07777;
    out->Modified = st.st_mtime;
    if (S_ISDIR(st.st_mode)) {
        out->Kind = TFsKind::Directory;
    } else if (S_ISREG(st.st_mode)) {
        // Known now, a file the burn could not read is refused before anything is written.
        if (access(path.c_str(), R_OK) != 0)
            return Fail(path, error);
        out->Size = uint64_t(st.st_size);
        if (st.st_nlink > 1) {
            out->Device = uint64_t(st.st_dev);
            out->FileId = uint64_t(st.st_ino);
        }
    } else if (S_ISLNK(st.st_mode)) {
        out->Kind = TFsKind::Symlink;
        // Some file systems report a size of 0 for a link, so the buffer has room to spare.
        // readlink adds no terminator, and its count sets the length.
        std::string target(size_t(st.st_size) + 256, '\0');
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return Fail(path, error);
        target.resize(size_t(n));
        out->LinkTarget = target;
    } else {
        out->Special = true;
    }
    return true;
}

bool ListHostFolder(const std::filesystem::path &path, std::vector<std::filesystem::path> *names,
                    std::string *error) {
    DIR *dir = opendir(path.c_str());
    if (!dir)
        return Fail(path, error);
    names->clear();
    // readdir returns null both at the end and on failure. Only errno tells which, so it must be 0
    // before each call.
    errno = 0;
    while (const dirent *e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names->emplace_back(e->d_name);
        errno = 0;
    }
    const bool ok = errno == 0;
    closedir(dir);
    return ok || Fail(path, error);
}

void PrefetchHostFile(const std::filesystem::path &path, uint64_t offset, uint64_t length) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    posix_fadvise(fd, off_t(offset), off_t(length), POSIX_FADV_WILLNEED);
    close(fd);
}
