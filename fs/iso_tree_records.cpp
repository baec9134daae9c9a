// Directory records of the second hierarchies: the primary hierarchy's dates and flags, no
// system use.
#include "fs/file_extents.h"
#include "fs/iso_directory.h"
#include "fs/iso_trees.h"

namespace {

constexpr size_t SectorSize = 2048;

class TTreeDirectoryWriter {
  public:
    TTreeDirectoryWriter(const TIsoTree &tree, int dir) : T(tree), Dir(tree.Dirs[size_t(dir)]) {}

    std::vector<uint8_t> Write() {
        const TIsoDir &parent = T.Dirs[size_t(Dir.Parent)];
        Record(std::string(1, '\0'), Dir.Extent, uint64_t(Dir.Sectors) * SectorSize,
               RecordFlagDirectory, Dir.Node->Modified);
        Record(std::string(1, '\1'), parent.Extent, uint64_t(parent.Sectors) * SectorSize,
               RecordFlagDirectory, parent.Node->Modified);
        for (const TIsoEntry &e : Dir.Entries)
            Entry(e);
        Out.resize((Out.size() + SectorSize - 1) / SectorSize * SectorSize, 0);
        return std::move(Out);
    }

  private:
    void Entry(const TIsoEntry &e) {
        if (e.Dir >= 0) {
            const TIsoDir &sub = T.Dirs[size_t(e.Dir)];
            Record(e.Id, sub.Extent, uint64_t(sub.Sectors) * SectorSize, RecordFlagDirectory,
                   e.Node->Modified);
            return;
        }
        ForEachFileExtent(e.Extent, e.Size, [&](uint32_t extent, uint64_t bytes, uint8_t flags) {
            Record(e.Id, extent, bytes, flags, e.Node->Modified);
        });
    }

    void Record(const std::string &id, uint32_t extent, uint64_t size, uint8_t flags,
                int64_t time) {
        TDirectoryRecord r;
        r.Extent = extent;
        r.DataLength = uint32_t(size);
        RecordDate(time, r.Date);
        r.Flags = flags;
        r.Identifier = reinterpret_cast<const uint8_t *>(id.data());
        r.IdentifierLength = uint8_t(id.size());
        const size_t length = DirectoryRecordLength(id.size(), 0);
        const size_t used = Out.size() % SectorSize;
        if (used + length > SectorSize)
            Out.resize(Out.size() + SectorSize - used, 0);
        const size_t at = Out.size();
        Out.resize(at + length);
        EncodeDirectoryRecord(r, nullptr, 0, &Out[at]);
    }

    const TIsoTree &T;
    const TIsoDir &Dir;
    std::vector<uint8_t> Out;
};

} // namespace

std::vector<uint8_t> EncodeTreeDirectory(const TIsoTree &tree, int dir) {
    return TTreeDirectoryWriter(tree, dir).Write();
}
