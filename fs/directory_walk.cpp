// The directory walk of the session import and its guards against hostile discs.
#include "fs/directory_walk.h"

#include "fs/qrxTreeTypes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Each level of a path adds at least a backslash and one character, so deeper directories
// could not be added to the tree anyway; the bound keeps the recursion short on its own.
constexpr int MaxWalkDepth = MaxPathLength / 2;

// A record, 34 bytes at least, starts before this byte of its sector.
constexpr size_t LastRecordStart = 2015;

// A record's entries go on through at most this many continuation areas.
constexpr int MaxContinuations = 32;

// A Rock Ridge name names one entry of a POSIX directory.
bool IsPosixName(std::u16string_view name) {
    return !name.empty() && name != u"." && name != u".." &&
           name.find_first_of(std::u16string_view(u"/\0", 2)) == std::u16string_view::npos;
}

} // namespace

void TDirectoryWalk::PassOver(size_t dir, const std::u16string &name, bool named, bool directory) {
    PassedOver.Note(PathOf(dir, name, named, directory));
}

std::u16string TDirectoryWalk::PathOf(size_t dir, const std::u16string &name, bool named,
                                      bool directory) const {
    std::u16string path = Sink.PathOf(dir);
    // A name no path can hold is shown, not taken apart.
    for (char16_t unit : name)
        path += unit < 0x20 || unit == u'\\' ? u'?' : unit;
    if (named && name.empty())
        path += u'?';
    if (directory)
        path += u'\\';
    return path;
}

bool TDirectoryWalk::DetectRockRidge(uint32_t rootSector) {
    if (!Area.Holds(rootSector, 1) || !Read10(Dev, rootSector, 1, Target.ReadArea))
        return false;
    const std::vector<uint8_t> own(Target.ReadArea, Target.ReadArea + IsoSectorSize);
    TDirectoryRecord dot;
    const uint8_t *systemUse = nullptr;
    size_t length = 0, skip = 0;
    if (!DecodeDirectoryRecord(own.data(), 0, &dot) || !SystemUseOf(dot, 0, &systemUse, &length) ||
        !SuspIndicated(systemUse, length, &skip))
        return false;
    TRockRidgeFacts facts;
    ReadFacts(dot, 0, &facts);
    RockRidge = facts.RockRidge;
    Skip = skip;
    return RockRidge;
}

// An area lies within one sector of the disc; each is read once per walk, so entries that
// lead back to an area met before end there.
bool TDirectoryWalk::ReadFacts(const TDirectoryRecord &record, size_t skip,
                               TRockRidgeFacts *facts) {
    const uint8_t *systemUse = nullptr;
    size_t length = 0;
    if (!SystemUseOf(record, skip, &systemUse, &length))
        return true;
    TSuspArea area;
    bool more = DecodeSystemUse(systemUse, length, facts, &area);
    std::vector<uint8_t> own(IsoSectorSize);
    for (int hops = 0; more; ++hops) {
        if (hops == MaxContinuations || !Area.Holds(area.Sector, 1) ||
            area.Offset >= IsoSectorSize || area.Length > IsoSectorSize - area.Offset ||
            !Areas.insert({area.Sector, area.Offset}).second ||
            !Read10(Dev, area.Sector, 1, Target.ReadArea))
            return false;
        std::memcpy(own.data(), Target.ReadArea, IsoSectorSize);
        TSuspArea next;
        more = DecodeSystemUse(own.data() + area.Offset, area.Length, facts, &next);
        area = next;
    }
    return true;
}

// A directory's sectors follow each other and belong to it alone: a sector that another
// directory of this walk has taken, or one that holds no record, ends the extent early. With
// the extent clamped to the session's area, each sector is read at most once per walk.
void TDirectoryWalk::Walk(size_t dir, uint32_t sector, uint32_t length, int depth) {
    const uint64_t count =
        std::max<uint64_t>(1, (uint64_t(length) + IsoSectorSize - 1) / IsoSectorSize);
    const uint64_t end = std::min(uint64_t(sector) + count, Area.RunEnd(sector));
    std::vector<uint8_t> own(IsoSectorSize);
    TPendingFile pending;
    if (end < uint64_t(sector) + count)
        PassOver(dir);
    for (uint64_t lba = sector; lba < end; ++lba) {
        if (Stopped()) {
            PassOver(dir);
            break;
        }
        if (!Taken.Add(uint32_t(lba))) {
            PassOver(dir);
            break;
        }
        if (!Read10(Dev, uint32_t(lba), 1, Target.ReadArea)) {
            PassOver(dir);
            continue;
        }
        std::memcpy(own.data(), Target.ReadArea, IsoSectorSize);
        TDirectoryRecord probe;
        const bool first = lba == sector;
        if (!first && !DecodeDirectoryRecord(own.data(), 0, &probe)) {
            if (own[0] != 0)
                PassOver(dir);
            break;
        }
        WalkSector(dir, own.data(), first, depth, pending);
    }
    Flush(dir, pending);
}

// The first sector starts with the directory itself and its parent.
void TDirectoryWalk::WalkSector(size_t dir, const uint8_t *sector, bool first, int depth,
                                TPendingFile &pending) {
    int skip = first ? 2 : 0;
    TDirectoryRecord record;
    for (size_t pos = 0; pos < LastRecordStart; pos += record.Length) {
        // A zero length byte ends the records; any other refused record cuts them short.
        if (!DecodeDirectoryRecord(sector, pos, &record)) {
            if (sector[pos] != 0)
                PassOver(dir);
            return;
        }
        if (skip > 0) {
            --skip;
        } else if (Stopped()) {
            PassOver(dir, DecodeName(record, Coding), true,
                     (record.Flags & RecordFlagDirectory) != 0);
            return;
        } else {
            Take(dir, record, depth, pending);
        }
    }
}

// With Rock Ridge, a record's NM names it, a CL record stands for a directory relocated out of
// a hierarchy too deep for ISO 9660, and that directory itself (RE) is reached through it. An
// entry that a new session could not record as it is (a device, a compressed file) is passed
// over rather than changed.
void TDirectoryWalk::Take(size_t dir, const TDirectoryRecord &record, int depth,
                          TPendingFile &pending) {
    TPendingFile next{true, DecodeName(record, Coding), {}, {}};
    const bool read = !RockRidge || ReadFacts(record, Skip, &next.Facts);
    const TRockRidgeFacts &facts = next.Facts;
    const bool directory = (record.Flags & RecordFlagDirectory) != 0 || facts.HasChildLink;
    std::u16string name = facts.HasName ? RockRidgeName(facts.Name) : next.Key;
    const bool named = facts.HasName ? IsPosixName(name) : IsImportableName(next.Key);
    const bool valid = read && !facts.NameOpen && CanBeCarried(facts) && named;
    if (directory || !valid)
        Flush(dir, pending);
    if (!valid) {
        PassOver(dir, name, true, directory);
        return;
    }
    if ((record.Flags & RecordFlagDirectory) != 0 && facts.Relocated) {
        Moved.push_back({dir, name, record.Extent});
        return;
    }
    next.Entry = {std::move(name),
                  directory,
                  record.Extent,
                  0,
                  RecordingFileTime(record.Date),
                  RockRidge ? &facts : nullptr};
    if (facts.HasChildLink)
        EnterMoved(dir, next.Entry, facts.ChildSector, depth);
    else if (directory)
        EnterDirectory(dir, next.Entry, record.DataLength, depth);
    else
        AddFileExtent(dir, record, std::move(next), pending);
}

void TDirectoryWalk::AddFileExtent(size_t dir, const TDirectoryRecord &record, TPendingFile next,
                                   TPendingFile &pending) {
    if (pending.Active && pending.Key != next.Key)
        Flush(dir, pending);
    if (!pending.Active)
        pending = std::move(next);
    pending.Entry.Size += record.DataLength;
    if ((record.Flags & RecordFlagMultiExtent) == 0)
        Flush(dir, pending);
}

void TDirectoryWalk::Flush(size_t dir, TPendingFile &pending) {
    if (!pending.Active)
        return;
    pending.Active = false;
    pending.Entry.RockRidge = RockRidge ? &pending.Facts : nullptr;
    if (!Sink.AddFile(dir, pending.Entry))
        PassOver(dir, pending.Entry.Name, true);
    else if (!Area.Holds(pending.Entry.Start,
                         (pending.Entry.Size + IsoSectorSize - 1) / IsoSectorSize))
        Damaged.Note(PathOf(dir, pending.Entry.Name, true, false));
}

// A directory whose first sector this walk has taken already is a cycle back into the
// current path, or a second name for a directory read before: it is neither added nor walked
// again. So is one that the sink refuses.
void TDirectoryWalk::EnterDirectory(size_t dir, const TWalkEntry &entry, uint32_t length,
                                    int depth) {
    size_t child = TWalkSink::Refused;
    if (depth < MaxWalkDepth && !Taken.Contains(entry.Start))
        child = Sink.AddDirectory(dir, entry);
    if (child != TWalkSink::Refused)
        Walk(child, entry.Start, length, depth + 1);
    else
        PassOver(dir, entry.Name, true, true);
}

// The relocated directory's length is that of its own "." record.
void TDirectoryWalk::EnterMoved(size_t dir, TWalkEntry entry, uint32_t sector, int depth) {
    TDirectoryRecord dot;
    if (!Area.Holds(sector, 1) || Taken.Contains(sector) ||
        !Read10(Dev, sector, 1, Target.ReadArea) ||
        !DecodeDirectoryRecord(Target.ReadArea, 0, &dot)) {
        PassOver(dir, entry.Name, true, true);
        return;
    }
    entry.Start = sector;
    EnterDirectory(dir, entry, dot.DataLength, depth);
}

void TDirectoryWalk::SettleRelocated() {
    for (const TMoved &moved : Moved)
        if (!Taken.Contains(moved.Sector))
            PassOver(moved.Dir, moved.Name, true, true);
    for (const TMoved &moved : Moved)
        Sink.DropIfEmpty(moved.Dir);
}
