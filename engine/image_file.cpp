// The image file's reads and close, the same on every system.
#include "image_file.h"

size_t ReadImageFile(std::FILE *file, void *buffer, size_t length) {
    return std::fread(buffer, 1, length, file);
}

void CloseImageFile(std::FILE *&file) {
    if (file)
        std::fclose(file);
    file = nullptr;
}
