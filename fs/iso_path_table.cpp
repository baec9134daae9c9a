// One record per directory: identifier length, extent, parent number, identifier, and a pad
// byte after an identifier of odd length.
#include "fs/iso_path_table.h"

#include "fs/byte_order.h"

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
        if (bigEndian) {
            PutBE32(out + at + 2, extent);
            PutBE16(out + at + 6, parent);
        } else {
            PutLE32(out + at + 2, extent);
            PutLE16(out + at + 6, parent);
        }
        std::memcpy(out + at + 8, id.data(), id.size());
        at += 8 + id.size() + id.size() % 2;
    }
}
