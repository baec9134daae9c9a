// A session appended to a disc: the entries imported from its earlier session, which keep
// their sectors, and the new files merged into them.
#pragma once
#include "fs/fs_node.h"
#include "fs/qrxTreeTypes.h"

#include <memory>
#include <string>

// The first sector past the data of every file that lies on the disc; 0 for none.
uint32_t OnDiscEnd(const TFsNode &root);

// Moves every entry of `from` into `into`: folders of one name are merged; a file (or link)
// whose name a file (or link) has taken replaces it when `replace`, and is otherwise refused
// with a text that names it. A file never replaces a folder, nor a folder a file. Names
// compare without regard to case, as the disc's readers do.
bool MergeNodes(TFsNode &into, TFsNode &from, bool replace, const std::string &path,
                std::string *error);
