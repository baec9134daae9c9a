// The entries below a directory of the imported tree with their paths from it, in the order
// of the file table: what a listing of an imported session shows.
#pragma once
#include "fs/qrxTreeTypes.h"

#include <string>
#include <vector>

struct TListedEntry {
    const TFileEntry *Entry;
    std::u16string Path; // "\A\b.txt"; a directory's ends with a backslash: "\A\"
};

std::vector<TListedEntry> ListBelow(const TImportedTree &tree, const TDirNode *node);
