// The layout: the ISO 9660 hierarchy (deep directories moved into "RR_MOVED"), names, then
// sectors in the order the image holds them.
#include "fs/iso_layout.h"

#include "fs/el_torito.h"
#include "fs/iso_descriptors.h"
#include "fs/iso_directory.h"
#include "fs/iso_names.h"
#include "fs/iso_path_table.h"
#include "fs/iso_trees.h"
#include "fs/udf_layout.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// Decides where everything in the session goes before a byte is written. PlanIsoLayout has
// TPlanner build the directories and names and put them into path table order, encodes the
// directories once to learn their sizes, and then hands out sectors through one running number,
// next, with the metadata ahead of the file data. Directories refer to each other by index in
// layout.Dirs, so none may be added after Order has renumbered them. Extents hold disc addresses,
// made with Disc, whereas next and the Files runs count from the session's start.
constexpr uint64_t SectorSize = 2048;

// libarchive and pycdlib know the relocation directory by this Rock Ridge name (libarchive
// takes ".rr_moved" as well); a name of the root's own is never taken.
std::string RelocationName(const TFsNode &root) {
    // Tries rr_moved, .rr_moved, rr_moved~1, rr_moved~2 and so on until the root has no child of
    // that name.
    std::string name = "rr_moved";
    for (int n = 0; root.Child(std::u16string(name.begin(), name.end())); ++n)
        name = n == 0 ? ".rr_moved" : "rr_moved~" + std::to_string(n);
    return name;
}

uint32_t SectorsOf(uint64_t bytes) { return uint32_t((bytes + SectorSize - 1) / SectorSize); }

class TPlanner {
  public:
    TPlanner(TIsoLayout &layout, std::string *error) : L(layout), Error(error) {}

    bool Hierarchy(const TFsNode &root) {
        // The root is its own parent, at level 1. Its link count starts at 2 and CountLinks adds
        // the folders in it.
        L.Dirs.push_back({&root, {}, 0, 0, 1, 2, {}, 0, 0, 0, 0});
        Used.emplace_back();
        // Fill appends folders to L.Dirs while this loop runs, so it goes by index and asks for
        // the size on each turn; moved folders are filled the same way.
        for (size_t d = 0; d < L.Dirs.size(); ++d)
            if (!Fill(int(d)))
                return false;
        for (const TFsNode *extra : {L.Boot.Image.get(), L.Boot.Catalog.get()})
            if (extra && !Add(0, *extra))
                return false;
        return true;
    }

    // Path table order: by level, then parent, then name.
    void Order() {
        for (TIsoDir &dir : L.Dirs)
            std::sort(
                dir.Entries.begin(), dir.Entries.end(),
                [](const TIsoEntry &a, const TIsoEntry &b) { return IsoNameBefore(a.Id, b.Id); });
        // Walking the sorted entries level by level gives the order. MovedDir is not followed,
        // because a moved folder is reached through its entry in the relocation directory; so each
        // folder is listed exactly once.
        std::vector<int> order{0};
        for (size_t i = 0; i < order.size(); ++i)
            for (const TIsoEntry &e : L.Dirs[size_t(order[i])].Entries)
                if (e.Dir >= 0)
                    order.push_back(e.Dir);
        // Maps old index to new. If the root's folders 1 and 2 sort as 2, 1, order is {0, 2, 1}
        // and number[2] is 1; the root stays 0.
        std::vector<int> number(L.Dirs.size());
        for (size_t i = 0; i < order.size(); ++i)
            number[size_t(order[i])] = int(i);
        std::vector<TIsoDir> dirs;
        for (int d : order)
            dirs.push_back(std::move(L.Dirs[size_t(d)]));
        for (TIsoDir &dir : dirs) {
            dir.Parent = number[size_t(dir.Parent)];
            dir.RealParent = number[size_t(dir.RealParent)];
            for (TIsoEntry &e : dir.Entries) {
                if (e.Dir >= 0)
                    e.Dir = number[size_t(e.Dir)];
                if (e.MovedDir >= 0)
                    e.MovedDir = number[size_t(e.MovedDir)];
            }
        }
        L.Dirs = std::move(dirs);
    }

  private:
    bool Fill(int d) {
        const TFsNode *node = L.Dirs[size_t(d)].Node;
        if (!node)
            return true; // the relocation directory is filled by the moves
        // The children's names are reserved before Add picks the first one, so that a pick can
        // take account of siblings that come later.
        for (const auto &child : node->Children)
            ReserveIsoName(child->Name, child->Kind == TFsKind::Directory, Used[size_t(d)]);
        for (const auto &child : node->Children)
            if (!Add(d, *child))
                return false;
        return true;
    }

    bool Add(int d, const TFsNode &child) {
        if (!IsWritableName(child)) {
            *Error = "\"" +
                     (child.HostPath.empty() ? NameText(child.Name) : PathText(child.HostPath)) +
                     "\": no name on the disc can hold it";
            return false;
        }
        const bool directory = child.Kind == TFsKind::Directory;
        TIsoEntry entry;
        entry.Node = &child;
        entry.Id = UniqueIsoName(child.Name, directory, Used[size_t(d)]);
        if (child.Kind == TFsKind::Symlink && child.LinkTarget.size() > 1024) {
            *Error = "\"" + NameText(child.Name) + "\": the link's target is too long";
            return false;
        }
        if (!directory) {
            L.Dirs[size_t(d)].Entries.push_back(entry);
            return true;
        }
        if (L.Dirs.size() >= MaxPathTableDirectories) {
            *Error = "more than 65535 folders: the path table cannot list them";
            return false;
        }
        const int level = L.Dirs[size_t(d)].Level + 1;
        const int made = int(L.Dirs.size());
        if (level <= MaxIsoLevels) {
            entry.Dir = made;
            L.Dirs[size_t(d)].Entries.push_back(entry);
            NewDir(&child, entry.Id, d, d, level);
            return true;
        }
        // RelocationDir may itself append a directory, which makes the value in made stale, so the
        // index is read again afterwards. If 20 directories exist at the first move, the
        // relocation directory becomes 20 and the moved folder 21.
        const int moved = RelocationDir();
        entry.MovedDir = int(L.Dirs.size());
        L.Dirs[size_t(d)].Entries.push_back(entry);
        // A moved folder has two entries: the one in its old place carries MovedDir, this one in
        // the relocation directory carries Dir and a name unique there.
        TIsoEntry inMoved = entry;
        inMoved.MovedDir = -1;
        inMoved.Moved = true;
        inMoved.Dir = entry.MovedDir;
        inMoved.Id = UniqueIsoName(child.Name, true, Used[size_t(moved)]);
        L.Dirs[size_t(moved)].Entries.push_back(inMoved);
        // The level restarts at 3 here, so the folder's own subfolders count from there and are
        // moved in turn if they go too deep.
        NewDir(&child, inMoved.Id, moved, d, L.Dirs[size_t(moved)].Level + 1);
        return true;
    }

    // Used grows together with L.Dirs, so one index serves both. References into L.Dirs may not
    // survive this call.
    void NewDir(const TFsNode *node, const std::string &id, int parent, int realParent, int level) {
        L.Dirs.push_back({node, id, parent, realParent, level, 2, {}, 0, 0, 0, 0});
        Used.emplace_back();
    }

    // Made on the first move and reused for later ones; its null node tells Fill to leave it
    // alone.
    int RelocationDir() {
        if (Moved >= 0)
            return Moved;
        TIsoEntry entry;
        entry.Id = UniqueIsoName(u"RR_MOVED", true, Used[0]);
        L.RelocationName = RelocationName(*L.Dirs[0].Node);
        Moved = entry.Dir = int(L.Dirs.size());
        L.Dirs[0].Entries.push_back(entry);
        NewDir(nullptr, entry.Id, 0, 0, 2);
        return Moved;
    }

    TIsoLayout &L;
    std::string *Error;
    std::vector<TIsoNameSet> Used;
    int Moved = -1;
};

// A folder's link count: itself, its parent and each folder in it, the relocation directory's
// own included, whose ".." entries point back to it.
void CountLinks(TIsoLayout &layout) {
    // Adds to the starting 2: three subfolders, one of them moved away, give 5.
    for (TIsoDir &dir : layout.Dirs)
        for (const TIsoEntry &e : dir.Entries)
            dir.Links += e.Dir >= 0 || e.MovedDir >= 0;
}

// Sectors of each directory and its continuation area: their sizes do not depend on where
// anything lies.
void SizeDirectories(TIsoLayout &layout) {
    // The extents are still zero here and the encoded bytes are thrown away; just their length
    // counts.
    for (size_t d = 0; d < layout.Dirs.size(); ++d) {
        const TEncodedDirectory encoded = EncodeDirectory(layout, int(d));
        layout.Dirs[d].Sectors = SectorsOf(encoded.Records.size());
        layout.Dirs[d].ContinuationSectors = SectorsOf(encoded.Continuation.size());
    }
}

using THostFileKey = std::pair<uint64_t, uint64_t>;

// A file id is unique only within its device, so both make up the key. Callers leave out files
// with the id 0.
THostFileKey HostFileKey(const TFsNode &node) { return {node.HostDevice, node.HostFileId}; }

// The names of each host file with several of them, as Rock Ridge counts its links.
void CountFileNames(TIsoLayout &layout) {
    std::map<THostFileKey, uint32_t> names;
    // A total is known only after all directories have been seen, so the first pass counts and the
    // second stores. Dir is tested before e.Node is used, since the relocation directory's entry
    // has no node.
    for (int pass = 0; pass < 2; ++pass)
        for (TIsoDir &dir : layout.Dirs)
            for (TIsoEntry &e : dir.Entries)
                if (e.Dir < 0 && e.MovedDir < 0 && e.Node->HostFileId != 0) {
                    if (pass == 0)
                        ++names[HostFileKey(*e.Node)];
                    else
                        e.Links = names[HostFileKey(*e.Node)];
                }
}

// A further name of a host file shares the first one's extent, data kept on the disc stays at its
// DiscSector, and other files take new sectors from next, empty ones none. With StartSector 1000
// and next 300, a file of 5000 bytes gets First 300, three sectors and Extent 1300, and next
// becomes 303.
bool PlaceFiles(TIsoLayout &layout, uint64_t &next, std::string *error) {
    std::map<THostFileKey, const TIsoEntry *> placed; // the first name of a host file
    for (TIsoDir &dir : layout.Dirs)
        for (TIsoEntry &e : dir.Entries) {
            if (e.Dir >= 0 || e.MovedDir >= 0 || e.Node->Kind != TFsKind::File)
                continue;
            e.Size = e.Node->Size;
            const TIsoEntry *first = nullptr;
            if (e.Node->HostFileId != 0 && !e.Node->OnDisc) {
                auto [at, added] = placed.emplace(HostFileKey(*e.Node), &e);
                first = added ? nullptr : at->second;
            }
            if (first) {
                e.Size = first->Size;
                e.Extent = first->Extent;
            } else if (e.Node->OnDisc) {
                e.Extent = e.Node->DiscSector;
            } else if (e.Size > 0) {
                const uint32_t sectors = SectorsOf(e.Size);
                // Runs are appended with rising First, the order that the generator's search
                // needs.
                layout.Files.push_back({uint32_t(next), sectors, e.Node});
                e.Extent = layout.Disc(uint32_t(next));
                next += sectors;
            }
        }
    // The sum is made in 64 bits, so it catches numbers that the 32-bit casts above cut short; the
    // plan then fails.
    if (layout.Options.StartSector + next > UINT32_MAX) {
        *error = "the files do not fit in the 2^32 sectors of an ISO 9660 volume";
        return false;
    }
    return true;
}

// The volume descriptors before the terminator, in the order they stand from sector 16 on.
void CountDescriptors(TIsoLayout &layout) {
    const std::vector<TDescriptorKind> order = DescriptorOrder(layout.Options);
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == TDescriptorKind::BootRecord)
            layout.Boot.RecordSector = FirstDescriptorSector + uint32_t(i);
    // Primary, boot record, Joliet and terminator give 3, with the boot record at sector 17.
    layout.DescriptorCount = uint32_t(order.size() - 1);
}

// A session grown in place writes its head over the disc's own: that must fall on neither the
// data that the disc keeps nor the session itself.
bool CheckHeadFree(const TIsoLayout &layout, std::string *error) {
    for (const TSectorSpan &span : HeadSpans(layout)) {
        const uint64_t first = span.First, end = uint64_t(span.First) + span.Count;
        if (end > layout.Options.StartSector) {
            *error = "the session starts at sector " + std::to_string(layout.Options.StartSector) +
                     ", below the sectors its head is written to";
            return false;
        }
        for (const TIsoDir &dir : layout.Dirs)
            for (const TIsoEntry &e : dir.Entries) {
                // The relocation directory's entry stands for no node of the tree.
                if (!e.Node || !e.Node->OnDisc || e.Node->Kind != TFsKind::File || e.Size == 0)
                    continue;
                const uint64_t at = e.Node->DiscSector, to = at + SectorsOf(e.Size);
                // Both ranges exclude their end. Data in sectors 250 to 259 meets the anchor's
                // span at 256, and the message names sector 256.
                if (at < end && first < to) {
                    *error = "\"" + NameText(e.Node->Name) + "\" on the disc lies at sector " +
                             std::to_string(std::max(at, first)) +
                             ", where the grown session's descriptors must go" +
                             (layout.Options.Udf ? " (without the UDF bridge they may fit)" : "");
                    return false;
                }
            }
    }
    return true;
}

} // namespace

bool PlanIsoLayout(const TFsNode &root, const TIsoOptions &options, TIsoLayout *layout,
                   std::string *error) {
    *layout = {};
    layout->Options = options;
    layout->VolumeId = IsoVolumeId(options.VolumeId);
    // Comes before the hierarchy, which adds the boot image and catalog found in layout->Boot to
    // the root.
    if (!PlanBoot(root, *layout, error))
        return false;
    TPlanner planner(*layout, error);
    if (!planner.Hierarchy(root))
        return false;
    planner.Order();
    CountLinks(*layout);
    CountFileNames(*layout);
    SizeDirectories(*layout);
    layout->PathTableSize = PathTableBytes(layout->Dirs);
    CountDescriptors(*layout);
    // The 1 is for the terminator: with a primary and a Joliet descriptor next starts at 19.
    uint64_t next = FirstDescriptorSector + layout->DescriptorCount + 1;
    if (options.Udf && !PlanUdf(*layout, next, error))
        return false;
    layout->LPathTable = uint32_t(next);
    next += SectorsOf(layout->PathTableSize);
    layout->MPathTable = uint32_t(next);
    next += SectorsOf(layout->PathTableSize);
    // The continuation area directly follows the records, which is where the generator copies it.
    for (TIsoDir &dir : layout->Dirs) {
        dir.Extent = layout->Disc(uint32_t(next));
        next += dir.Sectors;
        dir.ContinuationExtent = layout->Disc(uint32_t(next));
        next += dir.ContinuationSectors;
    }
    next = PlanIsoTrees(root, *layout, next);
    if (layout->Boot.Catalog) {
        layout->Boot.CatalogSector = uint32_t(next);
        layout->Boot.Catalog->DiscSector = layout->Disc(uint32_t(next++));
    }
    // The generator keeps the sectors below this number in memory, so metadata must have its place
    // by now.
    layout->MetadataSectors = uint32_t(next);
    if (!PlaceFiles(*layout, next, error))
        return false;
    ShareFileExtents(*layout);
    if (options.Udf)
        ++next; // the anchor that closes the session
    layout->ImageSectors = uint32_t(next);
    return !options.GrowInPlace || CheckHeadFree(*layout, error);
}

std::vector<TSectorSpan> HeadSpans(const TIsoLayout &layout) {
    uint32_t end = FirstDescriptorSector + layout.DescriptorCount + 1;
    if (!layout.Options.Udf)
        return {{FirstDescriptorSector, end - FirstDescriptorSector}};
    end = layout.Udf.Recognition + 3;
    return {{FirstDescriptorSector, end - FirstDescriptorSector}, {UdfAnchorSector, 1}};
}

uint32_t GrowthStart(uint32_t used, bool udf) {
    constexpr uint32_t Block = 32;
    if (udf)
        used = std::max(used, UdfAnchorSector + 1);
    // Rounds up to a multiple of 32: 100 becomes 128. With UDF, 100 is first raised to 257 and
    // becomes 288, which keeps the session clear of the anchor at 256.
    return (used + Block - 1) / Block * Block;
}
