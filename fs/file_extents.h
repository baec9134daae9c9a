// The extents a file's directory records name: one extent below 4 GiB, or several for a
// larger file, each but the last flagged as continued in the next record.
#pragma once
#include "fs/iso9660_records.h"
#include "fs/iso_layout_types.h"

#include <algorithm>
#include <cstdint>

// Calls each(extent, bytes, flags) for every record of a file of `size` bytes whose data
// starts at sector `first`; an empty file has one record of no extent.
template <class TEach> void ForEachFileExtent(uint32_t first, uint64_t size, TEach &&each) {
    uint64_t left = size;
    uint32_t extent = first;
    do {
        const uint64_t part = std::min(left, MaxExtentBytes);
        left -= part;
        each(part ? extent : 0, part, uint8_t(left ? RecordFlagMultiExtent : 0));
        extent += uint32_t(part / IsoSectorSize);
    } while (left > 0);
}
