// One walk over the directory hierarchy of a session: reads directory extents sector by
// sector and hands their records to a sink (the imported tree, or the writer's input of an
// append), guarding against hostile discs.
#pragma once
#include "fs/import_target.h"
#include "fs/iso9660_records.h"
#include "fs/rock_ridge_reader.h"
#include "fs/sector_runs.h"
#include "fs/session_areas.h"
#include "scsi/qrxSCSILib.h"

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

// One file or directory as its record (or records) give it.
struct TWalkEntry {
    std::u16string Name; // the hierarchy's identifier as the import decodes it
    bool Directory = false;
    uint32_t Start = 0;
    uint64_t Size = 0;
    uint64_t Time = 0;                          // the record's date as a file time
    const TRockRidgeFacts *RockRidge = nullptr; // when the walk reads Rock Ridge
};

// Where a walk puts what it reads. A directory is the number the sink gave it; the one the
// walk starts in is 0.
class TWalkSink {
  public:
    static constexpr size_t Refused = size_t(-1);
    virtual ~TWalkSink() = default;
    // Every later add would be refused.
    virtual bool Full() const = 0;
    // "\A\B\" for a directory B inside A.
    virtual std::u16string PathOf(size_t dir) const = 0;
    virtual bool AddFile(size_t dir, const TWalkEntry &entry) = 0;
    // The new directory's number, or Refused.
    virtual size_t AddDirectory(size_t dir, const TWalkEntry &entry) = 0;
    // The directory held relocated directories only; a sink that puts them back drops it
    // when nothing else is left in it.
    virtual void DropIfEmpty(size_t) {}
};

class TDirectoryWalk {
  public:
    // Directories are read, and files' data taken to lie, inside `area` alone.
    TDirectoryWalk(TImportTarget &target, TWalkSink &sink, TSCSIDevice &dev, TNameCoding coding,
                   const TFileArea &area, TPassedOver &passedOver, TDamagedFiles &damaged)
        : Target(target), Sink(sink), Dev(dev), Coding(coding), Area(area), PassedOver(passedOver),
          Damaged(damaged) {}

    // Reads Rock Ridge from here on when the root's "." record (at that sector) announces it.
    bool DetectRockRidge(uint32_t rootSector);
    // Reads the extent into the directory, and each subdirectory at once when its record comes.
    void Walk(size_t dir, uint32_t sector, uint32_t length, int depth);
    // After the walk: a relocated directory that no record led back to is passed over, and a
    // directory that only held relocated ones is dropped.
    void SettleRelocated();

  private:
    // A file recorded in several extents: consecutive records of one name, each but the last
    // flagged, make one file.
    struct TPendingFile {
        bool Active = false;
        std::u16string Key; // the recorded identifier
        TWalkEntry Entry;
        TRockRidgeFacts Facts;
    };
    struct TMoved {
        size_t Dir;
        std::u16string Name;
        uint32_t Sector;
    };

    void WalkSector(size_t dir, const uint8_t *sector, bool first, int depth,
                    TPendingFile &pending);
    void Take(size_t dir, const TDirectoryRecord &record, int depth, TPendingFile &pending);
    void AddFileExtent(size_t dir, const TDirectoryRecord &record, TPendingFile next,
                       TPendingFile &pending);
    void Flush(size_t dir, TPendingFile &pending);
    void EnterDirectory(size_t dir, const TWalkEntry &entry, uint32_t length, int depth);
    void EnterMoved(size_t dir, TWalkEntry entry, uint32_t sector, int depth);
    // The record's Rock Ridge entries with their continuation areas; false when an area could
    // not be read or was read before.
    bool ReadFacts(const TDirectoryRecord &record, size_t skip, TRockRidgeFacts *facts);
    bool Stopped() const { return Sink.Full(); }
    // The directory (not named), or the name within it, passed over; a directory's path ends
    // in a backslash.
    void PassOver(size_t dir, const std::u16string &name = {}, bool named = false,
                  bool directory = false);
    std::u16string PathOf(size_t dir, const std::u16string &name, bool named, bool directory) const;

    TImportTarget &Target;
    TWalkSink &Sink;
    TSCSIDevice &Dev;
    TNameCoding Coding;
    const TFileArea &Area;
    TPassedOver &PassedOver;
    TDamagedFiles &Damaged;
    TSectorRuns Taken; // every sector this walk has read or tried to read
    bool RockRidge = false;
    size_t Skip = 0;                               // SP's bytes before each record's entries
    std::set<std::pair<uint32_t, uint32_t>> Areas; // continuation areas read: sector, offset
    std::vector<TMoved> Moved;
};
