// The image file: opened read-only, read sequentially, 64-bit sizes.
#pragma once
#include <cstdint>
#include <cstdio>

std::FILE *OpenImageFile(const char *path);
// The file's size in bytes, or -1 when the file system cannot tell.
int64_t ImageFileSize(std::FILE *file);
// Reads up to length bytes at the current position; the count actually read.
size_t ReadImageFile(std::FILE *file, void *buffer, size_t length);
void CloseImageFile(std::FILE *&file);
