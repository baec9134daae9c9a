// Path tables (ECMA-119 9.4) of a directory hierarchy listed in path table order.
#pragma once
#include "fs/iso_layout_types.h"

#include <cstdint>
#include <vector>

uint32_t PathTableBytes(const std::vector<TIsoDir> &dirs);

// The L (little-endian) or M (big-endian) table; `out` holds PathTableBytes(dirs) bytes.
void EncodePathTable(const std::vector<TIsoDir> &dirs, bool bigEndian, uint8_t *out);
