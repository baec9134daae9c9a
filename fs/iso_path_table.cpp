// One record per directory: identifier length, extent, parent number, identifier, and a pad
// byte after an identifier of odd length.
#include "fs/iso_path_table.h"

#include <algorithm>
#include <cstring>
#include <string>

uint32_t PathTableBytes(const std::vector<TIsoDir> &dirs) {
    uint64_t bytes = 0;
    for (const TIsoDir &dir : dirs) {
        const size_t id = std::max<size_t>(dir.Id.size(), 1);
        bytes += 8 + id + id % 2;
    }
    return uint32_t(bytes);
}

void EncodePathTable(const std::vector<TIsoDir> &dirs, bool bigEndian, uint8_t *out) {
    size_t at = 0;
    for (const TIsoDir &dir : dirs) {
        const std::string id = dir.Id.empty() ? std::string(1, '\0') : dir.Id;
        out[at] = uint8_t(id.size());
        const uint32_t extent = dir.Extent;
        const uint16_t parent = uint16_t(dir.Parent + 1);
        for (int i = 0; i < 4; ++i)
            out[at + 2 + i] = uint8_t(bigEndian ? extent >> (24 - 8 * i) : extent >> 8 * i);
        out[at + 6] = uint8_t(bigEndian ? parent >> 8 : parent);
        out[at + 7] = uint8_t(bigEndian ? parent : parent >> 8);
        std::memcpy(out + at + 8, id.data(), id.size());
        at += 8 + id.size() + id.size() % 2;
    }
}
