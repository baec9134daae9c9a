// The Joliet and ISO 9660:1999 hierarchies of a session: planned from the same tree as the
// primary hierarchy, their files pointing at its extents, encoded without Rock Ridge.
#pragma once
#include "fs/fs_node.h"
#include "fs/iso9660_records.h"
#include "fs/iso_layout_types.h"

#include <cstdint>
#include <vector>

// Plans the hierarchies the layout's options ask for, and places their path tables and
// directories from image sector `next` on. Returns the sector after them.
uint64_t PlanIsoTrees(const TFsNode &root, TIsoLayout &layout, uint64_t next);

// Gives the hierarchies' files the extents that the primary hierarchy's files were given.
void ShareFileExtents(TIsoLayout &layout);

// The hierarchy's supplementary (Joliet) or enhanced (ISO 9660:1999) descriptor.
void EncodeTreeDescriptor(const TIsoLayout &layout, TTreeKind kind, const TVolumeDates &dates,
                          uint8_t *sector);

// Writes every hierarchy's path tables and directories into the image's first sectors.
void WriteIsoTrees(const TIsoLayout &layout, uint8_t *image);

// The records of one directory of the hierarchy, in whole sectors.
std::vector<uint8_t> EncodeTreeDirectory(const TIsoTree &tree, int dir);
