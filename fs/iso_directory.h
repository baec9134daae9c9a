// The bytes of one directory of the layout: its records, sector by sector, with their Rock
// Ridge entries, and the continuation area for the entries that did not fit in a record.
#pragma once
#include "fs/disc_time.h"
#include "fs/iso_layout_types.h"

#include <cstdint>
#include <vector>

struct TEncodedDirectory {
    std::vector<uint8_t> Records;      // whole sectors
    std::vector<uint8_t> Continuation; // whole sectors, or none
};

TEncodedDirectory EncodeDirectory(const TIsoLayout &layout, int dir);
