// The image the tests burn: its bytes, its file, and the check that a disc file holds it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

// Image bytes: every sector differs from its neighbours, and no byte is zero.
inline uint8_t ImageByte(int64_t i) { return uint8_t((i * 13 + (i >> 11) * 7) % 255 + 1); }

// `count` image bytes from offset `from` on.
std::vector<uint8_t> ImageBytes(int64_t from, int64_t count);

// Writes the first `size` image bytes to the file; its path.
std::filesystem::path WriteImage(const std::filesystem::path &path, int64_t size);

// The disc starts with the first `bytes` bytes of the image.
::testing::AssertionResult DiscStartsWithImage(const std::vector<uint8_t> &disc, int64_t bytes);

// The disc holds the whole image of `size` bytes from sector 0, and the rest of the image's
// last sector is zero.
::testing::AssertionResult DiscHoldsImage(const std::vector<uint8_t> &disc, int64_t size);
