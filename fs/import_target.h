// What a session import works on and what it reports passing over: shared by the import
// (qrxISO9660) and its directory walk.
#pragma once
#include "fs/qrxTreeTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The parts of the burn context that the import uses.
struct TImportTarget {
    TImportedTree &Tree;
    std::atomic<uint16_t> &State;
    // Where each sector is read to before the walk copies it: at least one sector, shared
    // with the write thread (the context's WriteBuffer).
    uint8_t *ReadArea;
};

// What an import could not take into the tree: directory sectors it could not read (past
// the end of the disc, unreadable, another directory's), and entries its guards refused (a
// name no path can hold, a cycle, a full table). Paths are those of the tree, a directory's
// ending in a backslash.
struct TPassedOver {
    static constexpr size_t NamedAtMost = 100;
    uint32_t Count = 0;                // paths, each counted once
    std::vector<std::u16string> Paths; // the first NamedAtMost, in the order met

    void Note(const std::u16string &path);

  private:
    std::set<std::u16string> Seen;
};
