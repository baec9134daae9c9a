// Where the UDF bridge of a session puts its structures. Sectors are image sectors (0 is the
// session's first); the partition starts at the disc's sector 0, so a logical block is a disc
// sector and files of earlier sessions are addressed where they lie.
#pragma once
#include "fs/fs_node.h"

#include <cstdint>
#include <string>
#include <vector>

// A directory or file as UDF records it: one file entry, and for a directory the stream of
// its file identifiers.
struct TUdfNode {
    const TFsNode *Node = nullptr;
    int Parent = 0;
    std::string Id; // CS0; empty for the root
    std::vector<int> Children;
    uint32_t Entry = 0; // the file entry's sector
    uint32_t Data = 0;  // a directory's identifiers from this sector on
    uint32_t DataBytes = 0;
};

struct TUdfLayout {
    uint32_t Recognition = 0; // BEA01, NSR02, TEA01
    uint32_t MainSequence = 0;
    uint32_t ReserveSequence = 0;
    uint32_t Integrity = 0;      // the integrity descriptor and a terminator
    uint32_t FileSet = 0;        // the file set descriptor and a terminator
    std::vector<TUdfNode> Nodes; // the root first
    uint32_t Files = 0;
    uint32_t Directories = 0;
};

constexpr uint32_t UdfAnchorSector = 256; // and the session's last sector
constexpr uint32_t UdfSequenceSectors = 16;
