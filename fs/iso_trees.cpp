// The second hierarchies: the tree walked as it is (no folder is moved, symbolic links have no
// place without Rock Ridge), put in path table order, placed, and given the file extents.
#include "fs/iso_trees.h"

#include "fs/iso_directory.h"
#include "fs/iso_long_names.h"
#include "fs/iso_path_table.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace {

constexpr uint64_t SectorSize = 2048;

uint32_t SectorsOf(uint64_t bytes) { return uint32_t((bytes + SectorSize - 1) / SectorSize); }

class TTreePlanner {
  public:
    explicit TTreePlanner(TIsoTree &tree) : T(tree) {}

    void Hierarchy(const TFsNode &root) {
        NewDir(&root, {}, 0, 1);
        for (size_t d = 0; d < T.Dirs.size(); ++d) {
            for (const auto &child : T.Dirs[d].Node->Children)
                ReserveLongName(T.Kind, child->Name, child->Kind == TFsKind::Directory, Used[d]);
            for (const auto &child : T.Dirs[d].Node->Children)
                Add(int(d), *child);
        }
    }

    // Path table order: by level, then parent, then name.
    void Order() {
        const TTreeKind kind = T.Kind;
        for (TIsoDir &dir : T.Dirs)
            std::sort(dir.Entries.begin(), dir.Entries.end(),
                      [kind](const TIsoEntry &a, const TIsoEntry &b) {
                          return LongNameBefore(kind, a.Id, b.Id);
                      });
        std::vector<int> order{0};
        for (size_t i = 0; i < order.size(); ++i)
            for (const TIsoEntry &e : T.Dirs[size_t(order[i])].Entries)
                if (e.Dir >= 0)
                    order.push_back(e.Dir);
        std::vector<int> number(T.Dirs.size());
        for (size_t i = 0; i < order.size(); ++i)
            number[size_t(order[i])] = int(i);
        std::vector<TIsoDir> dirs;
        for (int d : order)
            dirs.push_back(std::move(T.Dirs[size_t(d)]));
        for (TIsoDir &dir : dirs) {
            dir.Parent = dir.RealParent = number[size_t(dir.Parent)];
            for (TIsoEntry &e : dir.Entries)
                if (e.Dir >= 0)
                    e.Dir = number[size_t(e.Dir)];
        }
        T.Dirs = std::move(dirs);
    }

  private:
    void Add(int d, const TFsNode &child) {
        if (child.Kind == TFsKind::Symlink)
            return;
        const bool directory = child.Kind == TFsKind::Directory;
        TIsoEntry entry;
        entry.Node = &child;
        entry.Id = UniqueLongName(T.Kind, child.Name, directory, Used[size_t(d)]);
        entry.Size = directory ? 0 : child.Size;
        if (directory) {
            entry.Dir = int(T.Dirs.size());
            NewDir(&child, entry.Id, d, T.Dirs[size_t(d)].Level + 1);
        }
        T.Dirs[size_t(d)].Entries.push_back(entry);
    }

    void NewDir(const TFsNode *node, const std::string &id, int parent, int level) {
        T.Dirs.push_back({node, id, parent, parent, level, 2, {}, 0, 0, 0, 0});
        Used.emplace_back();
    }

    TIsoTree &T;
    std::vector<TLongNameSet> Used;
};

uint64_t Place(TIsoLayout &layout, TIsoTree &tree, uint64_t next) {
    tree.PathTableSize = PathTableBytes(tree.Dirs);
    tree.LPathTable = uint32_t(next);
    next += SectorsOf(tree.PathTableSize);
    tree.MPathTable = uint32_t(next);
    next += SectorsOf(tree.PathTableSize);
    for (size_t d = 0; d < tree.Dirs.size(); ++d) {
        tree.Dirs[d].Sectors = SectorsOf(EncodeTreeDirectory(tree, int(d)).size());
        tree.Dirs[d].Extent = layout.Disc(uint32_t(next));
        next += tree.Dirs[d].Sectors;
    }
    return next;
}

} // namespace

uint64_t PlanIsoTrees(const TFsNode &root, TIsoLayout &layout, uint64_t next) {
    layout.Trees.clear();
    for (auto [wanted, kind] : {std::pair(layout.Options.Joliet, TTreeKind::Joliet),
                                std::pair(layout.Options.Iso1999, TTreeKind::Iso1999)}) {
        if (!wanted)
            continue;
        TIsoTree &tree = layout.Trees.emplace_back();
        tree.Kind = kind;
        TTreePlanner planner(tree);
        planner.Hierarchy(root);
        planner.Order();
        next = Place(layout, tree, next);
    }
    return next;
}

void ShareFileExtents(TIsoLayout &layout) {
    std::map<const TFsNode *, uint32_t> extents;
    for (const TIsoDir &dir : layout.Dirs)
        for (const TIsoEntry &e : dir.Entries)
            if (e.Dir < 0 && e.MovedDir < 0)
                extents[e.Node] = e.Extent;
    for (TIsoTree &tree : layout.Trees)
        for (TIsoDir &dir : tree.Dirs)
            for (TIsoEntry &e : dir.Entries)
                if (e.Dir < 0)
                    e.Extent = extents[e.Node];
}

void EncodeTreeDescriptor(const TIsoLayout &layout, TTreeKind kind, const TVolumeDates &dates,
                          uint8_t *sector) {
    const TIsoTree &tree = *std::find_if(layout.Trees.begin(), layout.Trees.end(),
                                         [kind](const TIsoTree &t) { return t.Kind == kind; });
    const TIsoDir &root = tree.Dirs[0];
    TVolumeDescriptor d;
    d.Type = SupplementaryVolumeDescriptor;
    d.Ucs2Names = kind == TTreeKind::Joliet;
    d.Version = kind == TTreeKind::Joliet ? 1 : 2;
    d.RootExtent = root.Extent;
    d.RootLength = root.Sectors * uint32_t(SectorSize);
    d.VolumeId = LongVolumeId(kind, layout.Options.VolumeId);
    d.VolumeSpaceSize = layout.Disc(layout.ImageSectors);
    d.PathTableSize = tree.PathTableSize;
    d.LPathTable = layout.Disc(tree.LPathTable);
    d.MPathTable = layout.Disc(tree.MPathTable);
    uint8_t rootDate[6];
    RecordDate(root.Node->Modified, rootDate);
    EncodeVolumeDescriptor(d, dates, rootDate, sector);
}

void WriteIsoTrees(const TIsoLayout &layout, uint8_t *image) {
    for (const TIsoTree &tree : layout.Trees) {
        EncodePathTable(tree.Dirs, false, image + tree.LPathTable * SectorSize);
        EncodePathTable(tree.Dirs, true, image + tree.MPathTable * SectorSize);
        for (size_t d = 0; d < tree.Dirs.size(); ++d) {
            const std::vector<uint8_t> records = EncodeTreeDirectory(tree, int(d));
            const uint64_t at = tree.Dirs[d].Extent - layout.Options.StartSector;
            std::memcpy(image + at * SectorSize, records.data(), records.size());
        }
    }
}
