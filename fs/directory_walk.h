// One walk over the directory hierarchy of a session: reads directory extents sector by
// sector and adds their records to the imported tree, guarding against hostile discs.
#pragma once
#include "fs/import_target.h"
#include "fs/iso9660_records.h"
#include "fs/sector_runs.h"
#include "fs/session_areas.h"
#include "scsi/qrxSCSILib.h"

#include <string>

class TDirectoryWalk {
  public:
    // Directories are read, and files' data taken to lie, inside `area` alone.
    TDirectoryWalk(TImportTarget &target, TSCSIDevice &dev, TNameCoding coding,
                   const TFileArea &area, TPassedOver &passedOver, TDamagedFiles &damaged)
        : Target(target), Dev(dev), Coding(coding), Area(area), PassedOver(passedOver),
          Damaged(damaged) {}

    // Reads the extent into the node, and each subdirectory at once when its record comes.
    void Walk(TDirNode *node, uint32_t sector, uint32_t length, int depth);

  private:
    // A file recorded in several extents: consecutive records of one name, each but the last
    // flagged, make one file.
    struct TPendingFile {
        bool Active = false;
        std::u16string Name;
        uint32_t Start = 0;
        uint64_t Size = 0;
        uint64_t Time = 0;
    };

    void WalkSector(TDirNode *node, const uint8_t *sector, bool first, int depth,
                    TPendingFile &pending);
    void Take(TDirNode *node, const TDirectoryRecord &record, int depth, TPendingFile &pending);
    void AddFileExtent(TDirNode *node, const TDirectoryRecord &record, std::u16string name,
                       TPendingFile &pending);
    void Flush(TDirNode *node, TPendingFile &pending);
    void EnterDirectory(TDirNode *node, const TDirectoryRecord &record, const std::u16string &name,
                        int depth);
    // Every later add would be refused: the file table is full.
    bool Stopped() const;
    // The directory (not named), or the name within it, passed over; a directory's path ends
    // in a backslash.
    void PassOver(const TDirNode *node, const std::u16string &name = {}, bool named = false,
                  bool directory = false);
    std::u16string PathOf(const TDirNode *node, const std::u16string &name, bool named,
                          bool directory) const;

    TImportTarget &Target;
    TSCSIDevice &Dev;
    TNameCoding Coding;
    const TFileArea &Area;
    TPassedOver &PassedOver;
    TDamagedFiles &Damaged;
    TSectorRuns Taken; // every sector this walk has read or tried to read
};
