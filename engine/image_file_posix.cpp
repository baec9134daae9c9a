// Opening the image on POSIX systems: regular files and block devices, sizes past 4 GiB.
#include "image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

namespace {
// The size of a disk (or partition, or loop device) holding an image; -1 where unknown.
int64_t BlockDeviceSize(int fd) {
#ifdef BLKGETSIZE64
    uint64_t bytes = 0;
    if (ioctl(fd, BLKGETSIZE64, &bytes) == 0)
        return int64_t(bytes);
#else
    (void)fd;
#endif
    return -1;
}
} // namespace

// Without O_NONBLOCK the open of a FIFO waits for a writer, where no signal ends it; the
// type check that follows refuses the FIFO anyway.
std::FILE *OpenImageFile(const char *path) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    bool image = fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
    std::FILE *f = image && fcntl(fd, F_SETFL, 0) == 0 ? fdopen(fd, "rb") : nullptr;
    if (!f)
        close(fd);
    if (f && ImageFileSize(f) < 0) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

int64_t ImageFileSize(std::FILE *file) {
    struct stat st;
    if (fstat(fileno(file), &st) != 0)
        return -1;
    if (S_ISBLK(st.st_mode))
        return BlockDeviceSize(fileno(file));
    if (!S_ISREG(st.st_mode))
        return -1;
    return int64_t(st.st_size);
}
