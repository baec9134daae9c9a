// The layout step of the writer: the ISO 9660 hierarchy of a tree, its names and sectors.
#pragma once
#include "fs/fs_node.h"
#include "fs/iso_layout_types.h"

#include <string>
#include <vector>

// Plans the session of the tree. False, with the reason, for what ISO 9660 with Rock Ridge
// cannot hold: a name that no form can hold, too many directories, an image past 2^32 sectors.
bool PlanIsoLayout(const TFsNode &root, const TIsoOptions &options, TIsoLayout *layout,
                   std::string *error);

// What a reader finds at fixed sectors of a session: the volume descriptors from sector 16 on,
// UDF's recognition sequence behind them and its anchor at 256. Written at the disc's head,
// they make a session that grew in place the one a reader sees.
std::vector<TSectorSpan> HeadSpans(const TIsoLayout &layout);
// Where a session that grows a rewritable disc in place starts, when the disc's data ends
// before `used`: on a 32-sector boundary (a whole ECC block of DVD, a cluster of BD), and past
// the UDF anchor that its head puts at 256.
uint32_t GrowthStart(uint32_t used, bool udf);
