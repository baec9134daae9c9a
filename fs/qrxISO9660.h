// Session import: reads the ISO 9660 directory hierarchy of one session on the disc in the
// current drive into the imported directory tree. It runs on the caller's thread.
#pragma once
#include "fs/iso9660_records.h"
#include "fs/qrxTreeTypes.h"
#include "scsi/qrxSCSILib.h"

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The state codes the import passes through (the burn context's " IMPORTING SESSION " and
// " IDLE ").
constexpr uint16_t ImportStateRunning = 8;
constexpr uint16_t ImportStateIdle = 0;

// The parts of the burn context that the import uses.
struct TImportTarget {
    TImportedTree &Tree;
    std::atomic<uint16_t> &State;
    // Where each sector is read to before the walk copies it: at least one sector, shared
    // with the write thread (the context's WriteBuffer).
    uint8_t *ReadArea;
};

// How an import ended; the original interface reports none of this, front ends may.
enum class TImportOutcome {
    Imported,       // a volume descriptor was found and its hierarchy walked
    NoSession,      // READ TRACK INFORMATION of the session failed
    NoFileSystem,   // no primary or supplementary descriptor among the sixteen sectors
    RefusedJobBusy, // a burn, erase or verify was running (decided by the component)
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

// Imports the session (0: the last one that is not empty) below the directory that the
// path names (the root when it names none). Returns the session number it used.
uint16_t ImportVolume(TImportTarget &target, TSCSIDevice &dev, uint16_t session,
                      const std::u16string &path, TImportOutcome *outcome = nullptr,
                      TPassedOver *passedOver = nullptr);

// Reads one directory extent into the node and walks its subdirectories, depth first in disc
// order. `discEnd` is the first sector past the disc; nothing at or beyond it is read.
void ImportDirectory(TImportTarget &target, TSCSIDevice &dev, TDirNode *node, uint32_t sector,
                     uint32_t length, TNameCoding coding, uint64_t discEnd,
                     TPassedOver *passedOver = nullptr);
