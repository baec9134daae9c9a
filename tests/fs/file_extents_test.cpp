// The records a file takes: one extent up to the largest sector multiple below 4 GiB, then one
// more per such part, each extent right behind the last.
#include "fs/file_extents.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using TPart = std::tuple<uint32_t, uint64_t, uint8_t>; // extent, bytes, flags

TEST(FileExtents, ALargeFileIsSplitAtTheLargestSectorMultipleBelow4GiB) {
    const uint64_t max = 0xFFFFF800;
    const uint32_t step = 2097151; // sectors of one full extent
    const uint8_t more = RecordFlagMultiExtent;
    const struct {
        const char *What;
        uint64_t Size;
        std::vector<TPart> Expected;
    } cases[] = {
        {"empty: no extent", 0, {{0, 0, 0}}},
        {"one byte", 1, {{100, 1, 0}}},
        {"the largest single extent", max, {{100, max, 0}}},
        {"4 GiB", uint64_t(4) << 30, {{100, max, more}, {100 + step, 2048, 0}}},
        {"4 GiB and one byte", (uint64_t(4) << 30) + 1, {{100, max, more}, {100 + step, 2049, 0}}},
        {"three extents",
         2 * max + 5001,
         {{100, max, more}, {100 + step, max, more}, {100 + 2 * step, 5001, 0}}},
    };
    for (const auto &c : cases) {
        std::vector<TPart> parts;
        ForEachFileExtent(100, c.Size, [&](uint32_t extent, uint64_t bytes, uint8_t flags) {
            parts.emplace_back(extent, bytes, flags);
        });
        EXPECT_EQ(parts, c.Expected) << c.What;
    }
}

} // namespace
