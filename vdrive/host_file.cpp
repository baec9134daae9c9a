// The disc lock and the durable file replacement, on POSIX hosts and on Windows.
#include "vdrive/host_file.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace vdrive {
namespace {

fs::path TempOf(const fs::path &path) {
    fs::path temp = path;
    temp += ".tmp";
    return temp;
}

void MakeParent(const fs::path &file) {
    std::error_code ignored;
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), ignored);
}

std::string Failure(const char *what, const fs::path &file, const std::error_code &ec) {
    return std::string("cannot ") + what + " '" + file.string() + "': " + ec.message();
}

#ifdef _WIN32

std::error_code LastError() { return {int(GetLastError()), std::system_category()}; }

bool WriteDurably(const fs::path &temp, const std::string &text, std::error_code *ec) {
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *ec = LastError();
        return false;
    }
    DWORD written = 0;
    bool ok = WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr) &&
              written == text.size() && FlushFileBuffers(h);
    if (!ok)
        *ec = LastError();
    CloseHandle(h);
    if (!ok)
        DeleteFileW(temp.c_str());
    return ok;
}

bool MoveOver(const fs::path &from, const fs::path &to, std::error_code *ec) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    *ec = LastError();
    return false;
}

#else

std::error_code LastError() { return {errno, std::generic_category()}; }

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

bool WriteDurably(const fs::path &temp, const std::string &text, std::error_code *ec) {
    ::unlink(temp.c_str()); // the leftover of an interrupted save
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *ec = LastError();
        return false;
    }
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    if (!ok)
        *ec = LastError();
    if (::close(fd) != 0 && ok) {
        *ec = LastError();
        ok = false;
    }
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

// The rename itself reaches the disk with its directory.
void SyncDirectory(const fs::path &file) {
    fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool MoveOver(const fs::path &from, const fs::path &to, std::error_code *ec) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        *ec = LastError();
        return false;
    }
    SyncDirectory(to);
    return true;
}

#endif

} // namespace

#ifdef _WIN32

TDiscLock::TResult TDiscLock::Take(const fs::path &file) {
    if (Held())
        return TResult::Taken;
    MakeParent(file);
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return TResult::Failed;
    bool created = GetLastError() != ERROR_ALREADY_EXISTS;
    // Windows locks are mandatory: lock one byte far past any disc, never read or written.
    OVERLAPPED at{};
    at.OffsetHigh = 0x7FFFFFFF;
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        bool busy = GetLastError() == ERROR_LOCK_VIOLATION;
        CloseHandle(h);
        return busy ? TResult::Busy : TResult::Failed;
    }
    Handle = reinterpret_cast<intptr_t>(h);
    Created = created;
    File = file;
    return TResult::Taken;
}

bool TDiscLock::Release() {
    if (!Held())
        return false;
    HANDLE h = reinterpret_cast<HANDLE>(Handle);
    LARGE_INTEGER size{};
    bool empty = Created && GetFileSizeEx(h, &size) && size.QuadPart == 0;
    CloseHandle(h); // closing drops the lock
    Handle = NoHandle;
    return empty && DeleteFileW(File.c_str());
}

int BusyError() { return ERROR_SHARING_VIOLATION; }

#else

TDiscLock::TResult TDiscLock::Take(const fs::path &file) {
    if (Held())
        return TResult::Taken;
    MakeParent(file);
    constexpr int Flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    // The holder before may remove the file it created: then lock the one there now.
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool created = true;
        int fd = ::open(file.c_str(), Flags | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno == EEXIST) {
            created = false;
            fd = ::open(file.c_str(), Flags);
        }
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

#endif

bool SaveFileAtomically(const fs::path &path, const std::string &text, std::string *error,
                        int *errorNumber) {
    fs::path temp = TempOf(path);
    std::error_code ec;
    bool written = WriteDurably(temp, text, &ec);
    if (written && MoveOver(temp, path, &ec))
        return true;
    *error = Failure(written ? "replace" : "write", written ? path : temp, ec);
    if (errorNumber)
        *errorNumber = ec.default_error_condition().value();
    if (written) {
        std::error_code ignored;
        fs::remove(temp, ignored);
    }
    return false;
}

} // namespace vdrive
