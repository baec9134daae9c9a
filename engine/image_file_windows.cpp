// Opening the image on Windows: regular files only (the path in the ANSI code page), sizes
// past 4 GiB.
#include "image_file.h"

#include <sys/stat.h>

std::FILE *OpenImageFile(const char *path) {
    std::FILE *f = std::fopen(path, "rb");
    if (f && ImageFileSize(f) < 0) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

int64_t ImageFileSize(std::FILE *file) {
    struct _stat64 st;
    if (_fstat64(_fileno(file), &st) != 0 || (st.st_mode & _S_IFREG) == 0)
        return -1;
    return int64_t(st.st_size);
}
