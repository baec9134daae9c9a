// The writer's input tree made from the paths a user names.
#pragma once
#include "fs/fs_node.h"

#include <string>
#include <vector>

// Adds each argument to the root: a PATH under its own name, a "DEST=PATH" at DEST (a path
// with "/" between its parts; missing folders on the way are made). Folders are walked
// whole. False, with the reason naming the path, for a path that cannot be read, a FIFO,
// socket or device, or two entries of one name.
bool AddHostPaths(TFsNode &root, const std::vector<std::string> &arguments, std::string *error);
