// THostFile on POSIX hosts: pread and pwrite.
#include "vdrive/sector_io.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vdrive {

// Moves blocks between memory and a file with pread and pwrite, which take the offset in each call
// and so need no shared file position. Opening closes any earlier descriptor first, and transfers
// require an open one. Partial transfers are continued until the length is done, the file ends or
// an error stops them.
bool THostFile::Open(const std::string &path, bool forWrite) {
    Close();
    int flags = (forWrite ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0)
        return false;
    Handle = fd;
    return true;
}

bool THostFile::IsOpen() const { return Handle != -1; }

void THostFile::Close() {
    if (Handle != -1)
        ::close(int(Handle));
    // Resetting the handle makes a repeated Close harmless, including the one from the destructor.
    Handle = -1;
}

int64_t THostFile::ReadAt(uint64_t offset, uint8_t *data, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::pread(int(Handle), data + done, length - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // End of file is not an error: the caller gets the shorter count.
        if (n == 0)
            break;
        done += size_t(n);
    }
    return int64_t(done);
}

bool THostFile::WriteAt(uint64_t offset, const uint8_t *data, size_t length) {
    for (size_t done = 0; done < length;) {
        ssize_t n = ::pwrite(int(Handle), data + done, length - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so one is supplied for the caller.
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

} // namespace vdrive
