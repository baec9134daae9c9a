// The image file: opened read-only, regular files only, sizes past 4 GiB.
#include "image_file.h"

#include <sys/stat.h>

std::FILE *OpenImageFile(const char *path) {
    std::FILE *f = std::fopen(path, "rb");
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
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode))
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
