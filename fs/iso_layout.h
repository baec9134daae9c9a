// The layout step of the writer: the ISO 9660 hierarchy of a tree, its names and sectors.
#pragma once
#include "fs/fs_node.h"
#include "fs/iso_layout_types.h"

#include <string>

// Plans the session of the tree. False, with the reason, for what ISO 9660 with Rock Ridge
// cannot hold: a name that no form can hold, too many directories, an image past 2^32 sectors.
bool PlanIsoLayout(const TFsNode &root, const TIsoOptions &options, TIsoLayout *layout,
                   std::string *error);
