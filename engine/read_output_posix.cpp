// The read's image file on POSIX systems.
#include "read_output.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Handle is set only once the sizing has worked too, so after a failure here Close has nothing to
// close.
bool TReadOutput::Open(const std::string &path, bool fresh, int64_t bytes, std::string *why) {
    int flags = O_WRONLY | O_CLOEXEC | (fresh ? O_CREAT | O_TRUNC : 0);
    int fd = open(path.c_str(), flags, 0644);
    if (fd < 0 || ftruncate(fd, off_t(bytes)) != 0) {
        *why = std::strerror(errno);
        // The reason is taken from errno first, since close may overwrite it.
        if (fd >= 0)
            close(fd);
        return false;
    }
    Handle = fd;
    return true;
}

bool TReadOutput::WriteAt(int64_t offset, const void *data, size_t length) {
    const char *from = static_cast<const char *>(data);
    while (length > 0) {
        ssize_t n = pwrite(int(Handle), from, length, off_t(offset));
        // A signal that interrupts the call before any byte is written is no failure.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Why = n < 0 ? std::strerror(errno) : "nothing was written";
            return false;
        }
        // pwrite may take fewer bytes than asked, so the loop goes on with the rest.
        from += n;
        offset += n;
        length -= size_t(n);
    }
    return true;
}

bool TReadOutput::Close() {
    if (Handle < 0)
        return true;
    bool ok = close(int(Handle)) == 0;
    if (!ok)
        Why = std::strerror(errno);
    // Cleared even after a failed close, so the destructor can't close a descriptor number since
    // reused.
    Handle = -1;
    return ok;
}

bool OutputExists(const std::string &path) {
    // lstat doesn't follow links, so a dangling symbolic link counts as existing.
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}
