// The image file: a regular file or a block device, opened read-only without waiting (a
// FIFO is refused, not waited on), read sequentially, 64-bit sizes.
#pragma once
#include <cstdint>
#include <cstdio>

std::FILE *OpenImageFile(const char *path);
// The file's (or the block device's) size in bytes; -1 when the system cannot tell or the
// file is of another kind.
int64_t ImageFileSize(std::FILE *file);
// Reads up to length bytes at the current position; the count actually read.
size_t ReadImageFile(std::FILE *file, void *buffer, size_t length);
void CloseImageFile(std::FILE *&file);
