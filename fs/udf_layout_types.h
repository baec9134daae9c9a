// Where the UDF bridge of a session puts its structures. Sectors are image sectors (0 is the
// session's first). The partition starts at the file set, behind the volume descriptors and
// the anchor at 256; a session that keeps files of earlier ones starts it at the disc's sector
// 0 instead, the only way UDF 1.02 on a disc written in sessions addresses them where they lie.
#pragma once
#include "fs/fs_node.h"

#include <cstdint>
#include <string>
#include <vector>

// A directory, file or symbolic link as UDF records it: one file entry, and for a directory the
// stream of its file identifiers, for a link the path components of its target.
struct TUdfNode {
    const TFsNode *Node = nullptr;
    int Parent = 0;
    std::string Id; // CS0; empty for the root
    std::vector<int> Children;
    uint32_t Entry = 0; // the file entry's sector
    uint32_t Data = 0;  // a directory's identifiers or a link's target from this sector on
    uint32_t DataBytes = 0;
    std::string Link; // a symbolic link's target as path components
    // A further name of a host file with several: the entry is that of node SameAs, whose
    // Names counts them all.
    int SameAs = -1;
    uint16_t Names = 1;
};

struct TUdfLayout {
    uint32_t Recognition = 0; // BEA01, NSR02, TEA01
    uint32_t MainSequence = 0;
    uint32_t ReserveSequence = 0;
    uint32_t Integrity = 0;      // the integrity descriptor and a terminator
    uint32_t FileSet = 0;        // the file set descriptor and a terminator
    uint32_t PartitionStart = 0; // the disc sector of logical block 0
    std::vector<TUdfNode> Nodes; // the root first
    uint32_t Files = 0;
    uint32_t Directories = 0;
};

constexpr uint32_t UdfAnchorSector = 256; // and the session's last sector
constexpr uint32_t UdfSequenceSectors = 16;
