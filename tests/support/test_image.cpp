// Making the test image and comparing a disc with it.
#include "test_image.h"

#include <algorithm>
#include <fstream>

std::vector<uint8_t> ImageBytes(int64_t from, int64_t count) {
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        bytes[size_t(i)] = ImageByte(from + i);
    return bytes;
}

// Works in pieces of 1 MiB so that a large image never sits in memory whole: 2.5 MiB is written as
// 1, 1 and 0.5. ImageBytes takes the absolute offset, so the pieces join without a seam. A size of
// 0 leaves an empty file.
std::filesystem::path WriteImage(const std::filesystem::path &path, int64_t size) {
    std::ofstream out(path, std::ios::binary);
    for (int64_t at = 0; at < size;) {
        int64_t n = std::min<int64_t>(size - at, 1 << 20);
        std::vector<uint8_t> chunk = ImageBytes(at, n);
        out.write(reinterpret_cast<const char *>(chunk.data()), std::streamsize(n));
        at += n;
    }
    return path;
}

::testing::AssertionResult DiscStartsWithImage(const std::vector<uint8_t> &disc, int64_t bytes) {
    // Checked first so that the loop below stays inside the vector. A longer disc is fine.
    if (int64_t(disc.size()) < bytes)
        return ::testing::AssertionFailure()
               << "the disc holds " << disc.size() << " bytes, fewer than " << bytes;
    for (int64_t i = 0; i < bytes; ++i)
        if (disc[size_t(i)] != ImageByte(i))
            return ::testing::AssertionFailure() << "disc byte " << i << " differs from the image";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult DiscHoldsImage(const std::vector<uint8_t> &disc, int64_t size) {
    // Rounds up to whole sectors: 2049 bytes become 4096, while 4096 stays 4096.
    int64_t padded = (size + 2047) / 2048 * 2048;
    if (int64_t(disc.size()) < padded)
        return ::testing::AssertionFailure()
               << "the disc holds " << disc.size() << " bytes, less than the image's "
               << padded / 2048 << " sectors";
    if (auto start = DiscStartsWithImage(disc, size); !start)
        return start;
    // Image bytes are never zero, so a zero here cannot be image data that ran on.
    for (int64_t i = size; i < padded; ++i)
        if (disc[size_t(i)] != 0)
            return ::testing::AssertionFailure() << "padding byte " << i << " is not zero";
    return ::testing::AssertionSuccess();
}
