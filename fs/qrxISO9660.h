// Session import: reads the ISO 9660 directory hierarchy of one session on the disc in the
// current drive into the imported directory tree, or, for an append, into the writer's input.
// It runs on the caller's thread.
#pragma once
#include "fs/fs_node.h"
#include "fs/import_target.h"
#include "fs/iso9660_records.h"
#include "fs/qrxTreeTypes.h"
#include "scsi/qrxSCSILib.h"

#include <cstdint>
#include <memory>
#include <string>

// The state codes the import passes through (the burn context's " IMPORTING SESSION " and
// " IDLE ").
constexpr uint16_t ImportStateRunning = 8;
constexpr uint16_t ImportStateIdle = 0;

// How an import ended; the original interface reports none of this, front ends may.
enum class TImportOutcome {
    Imported,       // a volume descriptor was found and its hierarchy walked
    NoSession,      // READ TRACK INFORMATION of the session failed
    NoFileSystem,   // no primary or supplementary descriptor among the sixteen sectors
    RefusedJobBusy, // a burn, erase or verify was running (decided by the component)
};

// Imports the session (0: the last one that is not empty) below the directory that the
// path names (the root when it names none). Returns the session number it used. Directories
// are read, and files' data taken to lie, where the disc recorded that session or an earlier
// one; *damaged names the files whose data does not.
uint16_t ImportVolume(TImportTarget &target, TSCSIDevice &dev, uint16_t session,
                      const std::u16string &path, TImportOutcome *outcome = nullptr,
                      TPassedOver *passedOver = nullptr, TDamagedFiles *damaged = nullptr);

// An earlier session as the writer's input of an append.
struct TSessionNodes {
    std::unique_ptr<TFsNode> Root;
    // Joliet's volume identifier when the session has Joliet (it keeps the case), else the
    // primary one.
    std::u16string VolumeId;
    bool RockRidge = false; // the names and attributes came from Rock Ridge
};

// Reads the session (0: the last one that is not empty) as the writer's input: from the
// primary hierarchy with everything its Rock Ridge entries record when its root announces
// them (relocated directories put back in place), else from the hierarchy ImportVolume reads,
// with ISO 9660 names taken without their version. The walk's guards are those of
// ImportVolume, and it notes what they pass over in the same way.
TImportOutcome ImportSessionNodes(TImportTarget &target, TSCSIDevice &dev, uint16_t session,
                                  TSessionNodes *out, TPassedOver *passedOver = nullptr);

// Reads one directory extent into the node and walks its subdirectories, depth first in disc
// order. `discEnd` is the first sector past the disc; nothing at or beyond it is read.
void ImportDirectory(TImportTarget &target, TSCSIDevice &dev, TDirNode *node, uint32_t sector,
                     uint32_t length, TNameCoding coding, uint64_t discEnd,
                     TPassedOver *passedOver = nullptr);
