// The disc lock and the durable writes on POSIX systems.
#include "vdrive/host_file.h"
#include "vdrive/host_file_os.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vdrive {
namespace {

// Keeps a disc to one holder with flock on the disc file, and saves text with write, fsync and
// rename. A save goes through WriteDurably first and MoveOver second, since the rename must not
// expose text that is not yet on the disk. The lock lives as long as the descriptor that Take
// stores, so Release ends it by closing that descriptor.
std::error_code LastError() { return {errno, std::generic_category()}; }

// A write may accept only part of the text, so the loop resumes after the bytes taken; an
// interrupting signal just repeats the call.
bool WriteAll(int fd, const std::string &text) {
    for (size_t done = 0; done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// The rename itself reaches the disk with its directory.
void SyncDirectory(const fs::path &file) {
    fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    // A failure here is not reported: the rename has already taken effect by then.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool host::WriteDurably(const fs::path &temp, const std::string &text, std::error_code *ec) {
    ::unlink(temp.c_str()); // the leftover of an interrupted save
    // O_EXCL makes the open fail rather than write into a file that appeared after the unlink.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *ec = LastError();
        return false;
    }
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    if (!ok)
        *ec = LastError();
    // Close can report a write error too; an earlier error is kept in preference to it.
    if (::close(fd) != 0 && ok) {
        *ec = LastError();
        ok = false;
    }
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

bool host::MoveOver(const fs::path &from, const fs::path &to, std::error_code *ec) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        *ec = LastError();
        return false;
    }
    SyncDirectory(to);
    return true;
}

TDiscLock::TResult TDiscLock::Take(const fs::path &file) {
    if (Held())
        return TResult::Taken;
    // O_CLOEXEC also matters for the lock: a program started by this process would otherwise
    // inherit the descriptor and keep the flock alive after Release.
    constexpr int Flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    // The holder before may remove the file it created: then lock the one there now.
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool created = true;
        // The exclusive create tells whether this call made the file, which decides if Release may
        // remove it.
        int fd = ::open(file.c_str(), Flags | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno == EEXIST) {
            created = false;
            fd = ::open(file.c_str(), Flags);
        }
        // The file vanished between the two opens, or its folder is missing; the latter fails all
        // eight attempts and ends as Failed.
        if (fd < 0 && errno == ENOENT)
            continue;
        if (fd < 0)
            return TResult::Failed;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            bool busy = errno == EWOULDBLOCK;
            ::close(fd);
            return busy ? TResult::Busy : TResult::Failed;
        }
        struct stat held {
        }, there{};
        // The name may have been unlinked or recreated between open and flock. A lock on that old
        // inode would exclude nobody who opens the path now, so device and inode must match.
        if (::fstat(fd, &held) == 0 && ::stat(file.c_str(), &there) == 0 &&
            held.st_ino == there.st_ino && held.st_dev == there.st_dev) {
            Handle = fd;
            Created = created;
            File = file;
            return TResult::Taken;
        }
        ::close(fd);
    }
    return TResult::Failed;
}

bool TDiscLock::Release() {
    if (!Held())
        return false;
    int fd = int(Handle);
    struct stat st {};
    bool removed = Created && ::fstat(fd, &st) == 0 && st.st_size == 0 &&
                   ::unlink(File.c_str()) == 0; // before the lock is dropped
    ::close(fd);                                // closing drops the lock
    Handle = NoHandle;
    return removed;
}

int BusyError() { return EBUSY; }

} // namespace vdrive
