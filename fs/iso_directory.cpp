// Directory records with their system use: what fits in the record stays there, the rest goes
// to the directory's continuation area behind a CE entry.
#include "fs/iso_directory.h"

#include "fs/file_extents.h"
#include "fs/iso9660_records.h"
#include "fs/rock_ridge.h"

#include <algorithm>

namespace {

// Turns one planned directory into the bytes it has on the disc. Write puts out the "." and ".."
// records and then the entries in their planned order; both paths gather Rock Ridge entries in a
// vector and end in RecordOf, where SystemUse divides them between the record and the continuation
// area. The two areas grow in Out and are padded to whole sectors at the end. Names and entry
// order must be final beforehand, but extents may still be zero when just the sizes are wanted.
constexpr size_t SectorSize = 2048;

void PadToSector(std::vector<uint8_t> &bytes) {
    bytes.resize((bytes.size() + SectorSize - 1) / SectorSize * SectorSize, 0);
}

class TDirectoryWriter {
  public:
    TDirectoryWriter(const TIsoLayout &layout, int dir)
        : L(layout), Dir(layout.Dirs[size_t(dir)]), Index(dir) {}

    TEncodedDirectory Write() {
        WriteDots();
        for (const TIsoEntry &e : Dir.Entries)
            WriteEntry(e);
        if (Out.Records.empty())
            Out.Records.push_back(0);
        PadToSector(Out.Records);
        PadToSector(Out.Continuation);
        // Out is a member, so it must be moved explicitly; a writer serves for one Write.
        return std::move(Out);
    }

  private:
    // A null node is the relocation directory, which has no host folder to take a time or mode
    // from.
    int64_t TimeOf(const TFsNode *node) const { return node ? node->Modified : L.Options.Now; }
    uint32_t ModeOf(const TFsNode *node) const { return node ? node->Mode : 0755; }

    void Attributes(std::vector<TSuspEntry> &su, const TIsoDir &dir) const {
        su.push_back(PosixAttributes(TFsKind::Directory, ModeOf(dir.Node), dir.Links));
        su.push_back(TimeStamps(TimeOf(dir.Node)));
    }

    void WriteDots() {
        std::vector<TSuspEntry> su;
        // SUSP wants its indicator as the very first entry of the root's "." record.
        if (Index == 0)
            su.push_back(SuspIndicator());
        Attributes(su, Dir);
        if (Index == 0)
            su.push_back(RockRidgeExtension());
        Record(0x00, Dir.Extent, uint64_t(Dir.Sectors) * SectorSize, RecordFlagDirectory,
               TimeOf(Dir.Node), su);
        su.clear();
        // A relocated folder has two parents: the ".." record points to the relocation directory
        // that holds it, while the attributes and the parent link come from the folder it was
        // taken from. For the root both indexes are 0, so ".." is the root itself.
        const TIsoDir &parent = L.Dirs[size_t(Dir.Parent)];
        const TIsoDir &real = L.Dirs[size_t(Dir.RealParent)];
        Attributes(su, real);
        if (Dir.Parent != Dir.RealParent)
            su.push_back(ParentLink(real.Extent));
        Record(0x01, parent.Extent, uint64_t(parent.Sectors) * SectorSize, RecordFlagDirectory,
               TimeOf(parent.Node), su);
    }

    void WriteEntry(const TIsoEntry &e) {
        const TFsNode *node = e.Node;
        std::vector<TSuspEntry> su;
        if (e.Dir >= 0) {
            const TIsoDir &sub = L.Dirs[size_t(e.Dir)];
            Attributes(su, sub);
            Name(su, node);
            if (e.Moved)
                su.push_back(Relocated());
            Named(e.Id, sub.Extent, uint64_t(sub.Sectors) * SectorSize, RecordFlagDirectory,
                  TimeOf(node), su);
            return;
        }
        // The place a folder was moved from keeps a record without data whose child link leads to
        // the moved directory. From here on node is not null: the one entry without a node has Dir
        // set and has returned above.
        if (e.MovedDir >= 0) {
            const TIsoDir &moved = L.Dirs[size_t(e.MovedDir)];
            Attributes(su, moved);
            Name(su, node);
            su.push_back(ChildLink(moved.Extent));
            Named(e.Id, 0, 0, 0, node->Modified, su);
            return;
        }
        su.push_back(PosixAttributes(node->Kind, node->Mode, e.Links));
        su.push_back(TimeStamps(node->Modified));
        Name(su, node);
        if (node->Kind == TFsKind::Symlink) {
            for (TSuspEntry &sl : SymbolicLink(node->LinkTarget))
                su.push_back(std::move(sl));
            Named(e.Id, 0, 0, 0, node->Modified, su);
            return;
        }
        ForEachFileExtent(e.Extent, e.Size, [&](uint32_t extent, uint64_t bytes, uint8_t flags) {
            Named(e.Id, extent, bytes, flags, node->Modified, su);
        });
    }

    void Name(std::vector<TSuspEntry> &su, const TFsNode *node) const {
        for (TSuspEntry &nm : AlternateName(node ? PosixName(*node) : L.RelocationName))
            su.push_back(std::move(nm));
    }

    void Named(const std::string &id, uint32_t extent, uint64_t size, uint8_t flags, int64_t time,
               const std::vector<TSuspEntry> &su) {
        std::vector<uint8_t> bytes(id.begin(), id.end());
        RecordOf(bytes, extent, size, flags, time, su);
    }

    void Record(uint8_t id, uint32_t extent, uint64_t size, uint8_t flags, int64_t time,
                const std::vector<TSuspEntry> &su) {
        RecordOf({id}, extent, size, flags, time, su);
    }

    void RecordOf(const std::vector<uint8_t> &id, uint32_t extent, uint64_t size, uint8_t flags,
                  int64_t time, const std::vector<TSuspEntry> &su) {
        TDirectoryRecord r;
        r.Extent = extent;
        r.DataLength = uint32_t(size);
        RecordDate(time, r.Date);
        r.Flags = flags;
        r.Identifier = id.data();
        r.IdentifierLength = uint8_t(id.size());
        const std::vector<uint8_t> inline_ = SystemUse(id.size(), su);
        const size_t length = DirectoryRecordLength(id.size(), inline_.size());
        const size_t used = Out.Records.size() % SectorSize;
        // A record may not cross a sector: with 1950 bytes used and a length of 120, 98 zeros
        // follow and the record starts the next sector. Readers take the zero length byte as the
        // end of that sector's records.
        if (used + length > SectorSize)
            Out.Records.resize(Out.Records.size() + SectorSize - used, 0);
        const size_t at = Out.Records.size();
        Out.Records.resize(at + length);
        EncodeDirectoryRecord(r, inline_.data(), inline_.size(), &Out.Records[at]);
    }

    // The system use that stays in the record, the rest moved to the continuation area: a name
    // or link target fills the record before it continues there.
    std::vector<uint8_t> SystemUse(size_t idLength, std::vector<TSuspEntry> su) {
        // Record lengths are even, so 254 is the most one can reach: a one-byte identifier takes
        // 34 bytes and leaves room for 220.
        const size_t room = (MaxDirectoryRecord - 1) - DirectoryRecordLength(idLength, 0);
        size_t total = 0;
        for (const TSuspEntry &e : su)
            total += e.size();
        std::vector<uint8_t> inline_;
        size_t i = 0;
        if (total <= room) {
            for (const TSuspEntry &e : su)
                inline_.insert(inline_.end(), e.begin(), e.end());
            return inline_;
        }
        for (; i < su.size(); ++i) {
            // Space for the CE entry is held back on every turn. The subtraction cannot wrap as
            // long as room itself is at least ContinuationLength.
            const size_t left = room - ContinuationLength - inline_.size();
            TSuspEntry head;
            if (su[i].size() <= left) {
                inline_.insert(inline_.end(), su[i].begin(), su[i].end());
                continue;
            }
            // SplitEntry writes the remainder back into su[i], hence the copy as its input. The
            // entries after it go to the continuation too, even one small enough to fit, which
            // keeps their order.
            if (SplitEntry(TSuspEntry(su[i]), left, &head, &su[i]))
                inline_.insert(inline_.end(), head.begin(), head.end());
            break;
        }
        std::vector<uint8_t> rest;
        for (; i < su.size(); ++i)
            rest.insert(rest.end(), su[i].begin(), su[i].end());
        const size_t used = Out.Continuation.size() % SectorSize;
        if (used + rest.size() > SectorSize)
            Out.Continuation.resize(Out.Continuation.size() + SectorSize - used, 0);
        const size_t at = Out.Continuation.size();
        Out.Continuation.insert(Out.Continuation.end(), rest.begin(), rest.end());
        // CE names a sector, an offset in it and a length: at = 2148 gives the area's second
        // sector and offset 100.
        const TSuspEntry ce = Continuation(Dir.ContinuationExtent + uint32_t(at / SectorSize),
                                           uint32_t(at % SectorSize), uint32_t(rest.size()));
        inline_.insert(inline_.end(), ce.begin(), ce.end());
        return inline_;
    }

    const TIsoLayout &L;
    const TIsoDir &Dir;
    int Index;
    TEncodedDirectory Out;
};

} // namespace

TEncodedDirectory EncodeDirectory(const TIsoLayout &layout, int dir) {
    return TDirectoryWriter(layout, dir).Write();
}
