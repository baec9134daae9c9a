// The layout step of the UDF bridge: its descriptors, file entries and directories placed
// among the ISO 9660 metadata, over the same file extents.
#pragma once
#include "fs/iso_layout_types.h"

#include <cstdint>
#include <string>

// Places the recognition sequence, the volume descriptor sequences and the integrity
// descriptor from `next` on, the anchor at sector 256, and behind it the partition's start: the
// file set descriptor, the file entries, directories and link targets; `next` becomes the first
// sector past them all. False, with the reason, for a file UDF cannot hold.
bool PlanUdf(TIsoLayout &layout, uint64_t &next, std::string *error);

// The largest extent one allocation descriptor of a file holds.
constexpr uint32_t UdfMaxExtentBytes = (1u << 30) - 2048;
// How many allocation descriptors a file of this size takes.
uint64_t UdfExtentCount(uint64_t size);
