// The UDF bridge's bytes: descriptors, file entries and directories over the file extents
// that the ISO 9660 hierarchy records.
#pragma once
#include "fs/iso_layout_types.h"

#include <cstdint>

// Writes the bridge into the image's metadata (image sector 0 on, MetadataSectors long) and
// the anchor that closes the session into `lastSector`.
void EncodeUdf(const TIsoLayout &layout, uint8_t *metadata, uint8_t *lastSector);
// An anchor of the layout's volume written at another disc sector: that of a session grown in
// place, at the disc's sector 256.
void EncodeUdfAnchor(const TIsoLayout &layout, uint32_t discSector, uint8_t *sector);
