// The image file: opened read-only, regular files and block devices only, sizes past 4 GiB.
#include "image_file.h"

#include <sys/stat.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
#endif

namespace {
#ifndef _WIN32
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

// Without O_NONBLOCK the open of a FIFO waits for a writer, where no signal ends it; the
// type check that follows refuses the FIFO anyway.
std::FILE *OpenImage(const char *path) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    bool image = fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
    std::FILE *f = image && fcntl(fd, F_SETFL, 0) == 0 ? fdopen(fd, "rb") : nullptr;
    if (!f)
        close(fd);
    return f;
}
#endif
} // namespace

std::FILE *OpenImageFile(const char *path) {
#ifdef _WIN32
    std::FILE *f = std::fopen(path, "rb");
#else
    std::FILE *f = OpenImage(path);
#endif
    if (!f)
        return nullptr;
    // A directory opens on some platforms; it is not an image.
    if (ImageFileSize(f) < 0) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

int64_t ImageFileSize(std::FILE *file) {
#ifdef _WIN32
    struct _stat64 st;
    if (_fstat64(_fileno(file), &st) != 0 || (st.st_mode & _S_IFREG) == 0)
        return -1;
#else
    struct stat st;
    if (fstat(fileno(file), &st) != 0)
        return -1;
    if (S_ISBLK(st.st_mode))
        return BlockDeviceSize(fileno(file));
    if (!S_ISREG(st.st_mode))
        return -1;
#endif
    return int64_t(st.st_size);
}

size_t ReadImageFile(std::FILE *file, void *buffer, size_t length) {
    return std::fread(buffer, 1, length, file);
}

void CloseImageFile(std::FILE *&file) {
    if (file)
        std::fclose(file);
    file = nullptr;
}
