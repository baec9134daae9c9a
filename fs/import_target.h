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

// Paths of the imported tree that an import reports, each counted once; a directory's path
// ends in a backslash.
struct TImportedPaths {
    static constexpr size_t NamedAtMost = 100;
    uint32_t Count = 0;                // paths, each counted once
    std::vector<std::u16string> Paths; // the first NamedAtMost, in the order met

    void Note(const std::u16string &path);

  private:
    std::set<std::u16string> Seen;
};

// What an import could not take into the tree: directory sectors it could not read (past
// the end of the disc, unreadable, another directory's, outside what the disc recorded for
// the session), and entries its guards refused (a name no path can hold, a cycle, a full
// table).
using TPassedOver = TImportedPaths;

// Files the import took into the tree whose data is not all where the disc recorded the
// session or an earlier one: the burn that wrote the session stopped before their data, or
// the entry points into a later session or between sessions. Their bytes are not theirs.
using TDamagedFiles = TImportedPaths;
