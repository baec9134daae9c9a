// The directory walk of the session import and its guards against hostile discs.
#include "fs/directory_walk.h"

#include "fs/qrxTree.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Each level of a path adds at least a backslash and one character, so deeper directories
// could not be added to the tree anyway; the bound keeps the recursion short on its own.
constexpr int MaxWalkDepth = MaxPathLength / 2;

// A record, 34 bytes at least, starts before this byte of its sector.
constexpr size_t LastRecordStart = 2015;

TFindData Describe(const std::u16string &name, uint32_t attributes, uint64_t size, uint64_t time) {
    TFindData data{};
    data.FileAttributes = attributes;
    data.LastWriteTime = time;
    data.FileSizeHigh = uint32_t(size >> 32);
    data.FileSizeLow = uint32_t(size);
    std::copy_n(name.begin(), std::min(name.size(), std::size(data.FileName) - 1), data.FileName);
    return data;
}

} // namespace

bool TDirectoryWalk::Stopped() const { return Target.Tree.FileCount >= MaxFileEntries; }

void TDirectoryWalk::PassOver(const TDirNode *node, const std::u16string &name, bool named,
                              bool directory) {
    PassedOver.Note(PathOf(node, name, named, directory));
}

std::u16string TDirectoryWalk::PathOf(const TDirNode *node, const std::u16string &name, bool named,
                                      bool directory) const {
    std::u16string path = DirectoryPath(Target.Tree, node);
    // A name no path can hold is shown, not taken apart.
    for (char16_t unit : name)
        path += unit < 0x20 || unit == u'\\' ? u'?' : unit;
    if (named && name.empty())
        path += u'?';
    if (directory)
        path += u'\\';
    return path;
}

// A directory's sectors follow each other and belong to it alone: a sector that another
// directory of this walk has taken, or one that holds no record, ends the extent early. With
// the extent clamped to the session's area, each sector is read at most once per walk.
void TDirectoryWalk::Walk(TDirNode *node, uint32_t sector, uint32_t length, int depth) {
    const uint64_t count =
        std::max<uint64_t>(1, (uint64_t(length) + IsoSectorSize - 1) / IsoSectorSize);
    const uint64_t end = std::min(uint64_t(sector) + count, Area.RunEnd(sector));
    std::vector<uint8_t> own(IsoSectorSize);
    TPendingFile pending;
    if (end < uint64_t(sector) + count)
        PassOver(node);
    for (uint64_t lba = sector; lba < end; ++lba) {
        if (Stopped()) {
            PassOver(node);
            break;
        }
        if (!Taken.Add(uint32_t(lba))) {
            PassOver(node);
            break;
        }
        if (!Read10(Dev, uint32_t(lba), 1, Target.ReadArea)) {
            PassOver(node);
            continue;
        }
        std::memcpy(own.data(), Target.ReadArea, IsoSectorSize);
        TDirectoryRecord probe;
        const bool first = lba == sector;
        if (!first && !DecodeDirectoryRecord(own.data(), 0, &probe)) {
            if (own[0] != 0)
                PassOver(node);
            break;
        }
        WalkSector(node, own.data(), first, depth, pending);
    }
    Flush(node, pending);
}

// The first sector starts with the directory itself and its parent.
void TDirectoryWalk::WalkSector(TDirNode *node, const uint8_t *sector, bool first, int depth,
                                TPendingFile &pending) {
    int skip = first ? 2 : 0;
    TDirectoryRecord record;
    for (size_t pos = 0; pos < LastRecordStart; pos += record.Length) {
        // A zero length byte ends the records; any other refused record cuts them short.
        if (!DecodeDirectoryRecord(sector, pos, &record)) {
            if (sector[pos] != 0)
                PassOver(node);
            return;
        }
        if (skip > 0) {
            --skip;
        } else if (Stopped()) {
            PassOver(node, DecodeName(record, Coding), true,
                     (record.Flags & RecordFlagDirectory) != 0);
            return;
        } else {
            Take(node, record, depth, pending);
        }
    }
}

void TDirectoryWalk::Take(TDirNode *node, const TDirectoryRecord &record, int depth,
                          TPendingFile &pending) {
    std::u16string name = DecodeName(record, Coding);
    const bool directory = (record.Flags & RecordFlagDirectory) != 0;
    if (directory || !IsImportableName(name))
        Flush(node, pending);
    if (!IsImportableName(name)) {
        PassOver(node, name, true, directory);
        return;
    }
    if (directory)
        EnterDirectory(node, record, name, depth);
    else
        AddFileExtent(node, record, std::move(name), pending);
}

void TDirectoryWalk::AddFileExtent(TDirNode *node, const TDirectoryRecord &record,
                                   std::u16string name, TPendingFile &pending) {
    if (pending.Active && pending.Name != name)
        Flush(node, pending);
    if (!pending.Active)
        pending = {true, std::move(name), record.Extent, 0, RecordingFileTime(record.Date)};
    pending.Size += record.DataLength;
    if ((record.Flags & RecordFlagMultiExtent) == 0)
        Flush(node, pending);
}

void TDirectoryWalk::Flush(TDirNode *node, TPendingFile &pending) {
    if (!pending.Active)
        return;
    pending.Active = false;
    if (AddEntry(Target.Tree, node,
                 Describe(pending.Name, FileAttributeNormal, pending.Size, pending.Time),
                 pending.Start) == nullptr)
        PassOver(node, pending.Name, true);
    else if (!Area.Holds(pending.Start, (pending.Size + IsoSectorSize - 1) / IsoSectorSize))
        Damaged.Note(PathOf(node, pending.Name, true, false));
}

// A directory whose first sector this walk has taken already is a cycle back into the
// current path, or a second name for a directory read before: it is neither added nor walked
// again. So is one whose name the tree would refuse, or that a file of the directory holds.
void TDirectoryWalk::EnterDirectory(TDirNode *node, const TDirectoryRecord &record,
                                    const std::u16string &name, int depth) {
    const TFileEntry *same = FindEntry(node, name.c_str());
    TDirNode *child = nullptr;
    if (depth < MaxWalkDepth && name.size() <= MaxLongNameLength &&
        !Taken.Contains(record.Extent) && (same == nullptr || same->SubDir != nullptr))
        child =
            AddDirectory(Target.Tree, node,
                         Describe(name, FileAttributeDirectory, 0, RecordingFileTime(record.Date)));
    if (child != nullptr)
        Walk(child, record.Extent, record.DataLength, depth + 1);
    else
        PassOver(node, name, true, true);
}
