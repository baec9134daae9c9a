// UDF 1.02 (ECMA-167 3rd edition, NSR02): the anchors, both volume descriptor sequences, a
// closed integrity descriptor and the file set, then one file entry per directory, file and
// symbolic link. Inside the partition a descriptor's location is its logical block.
#include "fs/udf_bridge.h"

#include "fs/byte_order.h"
#include "fs/udf_layout.h"
#include "fs/udf_records.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// Turns a planned layout into the bytes of a UDF volume. EncodeUdf sets one TEncoder over the
// layout and the metadata buffer, which writes the volume descriptors, the tree and last the
// closing anchor. Each writer fills a descriptor's body first and tags it last, because the tag's
// CRC covers the body. Image sectors index the buffer through At, disc sectors from L.Disc tag the
// volume structures, and blocks from Block tag what lies in the partition. Apart from the anchor,
// descriptors skip fields that are zero, so the buffer has to arrive zeroed.
constexpr size_t B = UdfBlockSize;
constexpr std::string_view Domain = "*OSTA UDF Compliant";
constexpr uint64_t FirstUniqueId = 16; // below are the root's 0 and ids kept for others
constexpr uint8_t FidDirectory = 0x02;
constexpr uint8_t FidParent = 0x08;

// Rounds up: 0 bytes take no sector, 1 byte takes one and 2049 bytes take two.
uint32_t SectorsOf(uint64_t bytes) { return uint32_t((bytes + B - 1) / B); }

// POSIX rwx of owner, group and others sit in the same order in UDF's five-bit groups.
uint32_t Permissions(const TFsNode &node) {
    uint32_t mode = node.Mode & 0777;
    // Without any permission bit nobody could read the entry, so it gets read for all, and search
    // too for a directory.
    if (mode == 0)
        mode = node.Kind == TFsKind::Directory ? 0555 : 0444;
    // Others go to bits 0-2, the group to bits 5-7 and the owner to bits 10-12: 0754 becomes 7 <<
    // 10 | 5 << 5 | 4 = 0x1CA4.
    return (mode & 7) | (mode >> 3 & 7) << 5 | (mode >> 6 & 7) << 10;
}

class TEncoder {
  public:
    TEncoder(const TIsoLayout &layout, uint8_t *metadata)
        : L(layout), U(layout.Udf), M(metadata),
          VolumeId(layout.Options.VolumeId.empty() ? u"PLIVANTO" : layout.Options.VolumeId) {
        // Remembers by node address where the ISO 9660 hierarchy put each file, so that both file
        // systems share one copy of the data. Entries with a directory index are left out, as UDF
        // directories have sectors of their own.
        for (const TIsoDir &dir : L.Dirs)
            for (const TIsoEntry &e : dir.Entries)
                if (e.Node && e.Dir < 0 && e.MovedDir < 0)
                    Extents[e.Node] = e.Extent;
    }

    void Volume() {
        uint8_t *at = At(U.Recognition);
        for (const char *id : {"BEA01", "NSR02", "TEA01"}) {
            std::memcpy(at + 1, id, 5);
            at[6] = 1;
            at += B;
        }
        // Both sequences carry the same content, so a reader can fall back on the reserve. Only
        // the locations in their tags differ.
        Sequence(U.MainSequence);
        Sequence(U.ReserveSequence);
        Integrity();
        Anchor(At(UdfAnchorSector), L.Disc(UdfAnchorSector));
    }

    void Tree() {
        FileSet();
        for (size_t n = 0; n < U.Nodes.size(); ++n) {
            if (U.Nodes[n].SameAs >= 0)
                continue; // its entry is the first name's
            // The id follows the index, so it is unique although skipped names leave gaps: the
            // root has 0, node 1 has 16, node 2 has 17.
            Entry(U.Nodes[n], n ? FirstUniqueId + n - 1 : 0);
            if (U.Nodes[n].Node->Kind == TFsKind::Directory)
                Directory(U.Nodes[n]);
            else if (!U.Nodes[n].Link.empty())
                std::memcpy(At(U.Nodes[n].Data), U.Nodes[n].Link.data(), U.Nodes[n].Link.size());
        }
    }

    // An anchor tagged with the disc sector it is written to.
    void Anchor(uint8_t *d, uint32_t discSector) {
        // The sector may lie outside the metadata buffer, so it is cleared here. The two extents
        // name the same sequences whichever sector the anchor is for.
        std::memset(d, 0, B);
        PutExtent(d + 16, UdfSequenceSectors * B, L.Disc(U.MainSequence));
        PutExtent(d + 24, UdfSequenceSectors * B, L.Disc(U.ReserveSequence));
        PutUdfTag(d, UdfAnchorTag, discSector, 512);
    }

  private:
    // Widened before multiplying: from sector 2097152 on the byte offset exceeds 32 bits.
    uint8_t *At(uint32_t sector) { return M + size_t(sector) * B; }
    // The logical block of an image sector in the partition.
    uint32_t Block(uint32_t sector) const { return L.Disc(sector) - U.PartitionStart; }
    // The partition reaches to the anchor that closes the session.
    uint32_t PartitionBlocks() const { return Block(L.ImageSectors - 1); }

    void Sequence(uint32_t first) {
        PrimaryVolume(At(first), first);
        ImplementationUse(At(first + 1), first + 1);
        Partition(At(first + 2), first + 2);
        LogicalVolume(At(first + 3), first + 3);
        uint8_t *usd = At(first + 4);
        // Sequence number 5 follows the 1 to 4 of the descriptors above. The count of free extents
        // behind it stays 0, so the descriptor ends at byte 24.
        PutLE32(usd + 16, 5);
        PutUdfTag(usd, UdfUnallocatedSpaceTag, L.Disc(first + 4), 24);
        Terminator(first + 5);
    }

    void Terminator(uint32_t sector) {
        PutUdfTag(At(sector), UdfTerminatingTag, L.Disc(sector), 512);
    }

    // Its first 16 characters make the set unique: the volume's time, then a mark of what
    // the volume holds, in hex digits.
    std::u16string VolumeSetId() const {
        const std::string name = UdfCs0(VolumeId);
        // The node count goes into the upper half, so that it doesn't merely blur the low bits of
        // the sector count.
        const uint32_t mark = L.ImageSectors ^ (uint32_t(U.Nodes.size()) << 16) ^
                              UdfCrc(reinterpret_cast<const uint8_t *>(name.data()), name.size());
        const uint64_t unique = uint64_t(uint32_t(L.Options.Now)) << 32 | mark;
        std::u16string id;
        // Takes the highest digit first, always 16 of them with leading zeros. They stand before
        // the volume's name because PutDstring cuts at the end.
        for (int shift = 60; shift >= 0; shift -= 4)
            id += char16_t("0123456789ABCDEF"[unique >> shift & 15]);
        return id + VolumeId;
    }

    void PrimaryVolume(uint8_t *d, uint32_t sector) {
        PutLE32(d + 16, 1);
        PutDstring(d + 24, 32, VolumeId);
        PutLE16(d + 56, 1); // volume 1 of 1
        PutLE16(d + 58, 1);
        PutLE16(d + 60, 2); // interchange level of a single volume
        PutLE16(d + 62, 3);
        PutLE32(d + 64, 1); // CS0 only
        PutLE32(d + 68, 1);
        PutDstring(d + 72, 128, VolumeSetId());
        PutCharspec(d + 200);
        PutCharspec(d + 264);
        PutUdfTime(d + 376, L.Options.Now);
        PutEntityId(d + 388, UdfImplementationId, TEntitySuffix::Implementation);
        PutUdfTag(d, UdfPrimaryVolumeTag, L.Disc(sector), 512);
    }

    void ImplementationUse(uint8_t *d, uint32_t sector) {
        PutLE32(d + 16, 2);
        PutEntityId(d + 20, "*UDF LV Info", TEntitySuffix::Udf);
        PutCharspec(d + 52);
        PutDstring(d + 116, 128, VolumeId);
        PutEntityId(d + 352, UdfImplementationId, TEntitySuffix::Implementation);
        PutUdfTag(d, UdfImplementationUseTag, L.Disc(sector), 512);
    }

    void Partition(uint8_t *d, uint32_t sector) {
        PutLE32(d + 16, 3);
        PutLE16(d + 20, 1); // allocated
        PutLE16(d + 22, 0); // partition number
        PutEntityId(d + 24, "+NSR02", TEntitySuffix::Implementation);
        PutLE32(d + 184, 1); // read only
        PutLE32(d + 188, U.PartitionStart);
        // The closing anchor's block number equals the count of blocks before it: a start at 257
        // and an anchor at 1000 give 743 blocks, 0 to 742.
        PutLE32(d + 192, PartitionBlocks());
        PutEntityId(d + 196, UdfImplementationId, TEntitySuffix::Implementation);
        PutUdfTag(d, UdfPartitionTag, L.Disc(sector), 512);
    }

    void LogicalVolume(uint8_t *d, uint32_t sector) {
        PutLE32(d + 16, 4);
        PutCharspec(d + 20);
        PutDstring(d + 84, 128, VolumeId);
        PutLE32(d + 212, uint32_t(B));
        PutEntityId(d + 216, Domain, TEntitySuffix::Domain);
        // Two blocks: the file set descriptor and its terminator. This address is a partition
        // block, while the integrity extent below is a disc sector.
        PutLongAd(d + 248, 2 * B, Block(U.FileSet));
        PutLE32(d + 264, 6); // one partition map of type 1
        PutLE32(d + 268, 1);
        PutEntityId(d + 272, UdfImplementationId, TEntitySuffix::Implementation);
        PutExtent(d + 432, 2 * B, L.Disc(U.Integrity));
        // The map is type 1, 6 bytes long, on volume 1 and partition 0, the number that
        // Partition() writes. It ends the descriptor at 440 + 6 = 446.
        d[440] = 1;
        d[441] = 6;
        PutLE16(d + 442, 1);
        PutLE16(d + 444, 0);
        PutUdfTag(d, UdfLogicalVolumeTag, L.Disc(sector), 446);
    }

    void Integrity() {
        uint8_t *d = At(U.Integrity);
        PutUdfTime(d + 16, L.Options.Now);
        PutLE32(d + 28, 1); // closed
        // The next free id, one past the last that Tree() can give: three nodes use up to 17, so
        // 18 is recorded.
        PutLE64(d + 40, FirstUniqueId + U.Nodes.size() - 1);
        PutLE32(d + 72, 1);
        // Length of the part from byte 88 on: an identifier of 32 bytes, two counts of 4 and three
        // revisions of 2 make 46, which ends at 134.
        PutLE32(d + 76, 46);
        PutLE32(d + 80, 0); // free blocks
        PutLE32(d + 84, PartitionBlocks());
        PutEntityId(d + 88, UdfImplementationId, TEntitySuffix::Implementation);
        PutLE32(d + 120, U.Files);
        PutLE32(d + 124, U.Directories);
        for (size_t at : {128, 130, 132})
            PutLE16(d + at, UdfRevision);
        PutUdfTag(d, UdfIntegrityTag, L.Disc(U.Integrity), 134);
        Terminator(U.Integrity + 1);
    }

    void FileSet() {
        uint8_t *d = At(U.FileSet);
        PutUdfTime(d + 16, L.Options.Now);
        PutLE16(d + 28, 3);
        PutLE16(d + 30, 3);
        PutLE32(d + 32, 1);
        PutLE32(d + 36, 1);
        PutCharspec(d + 48);
        PutDstring(d + 112, 128, VolumeId);
        PutCharspec(d + 240);
        PutDstring(d + 304, 32, VolumeId);
        PutLongAd(d + 400, B, Block(U.Nodes[0].Entry));
        PutEntityId(d + 416, Domain, TEntitySuffix::Domain);
        PutUdfTag(d, UdfFileSetTag, Block(U.FileSet), 512);
        // Terminator() would tag a disc sector; inside the partition the tag needs the block.
        PutUdfTag(At(U.FileSet + 1), UdfTerminatingTag, Block(U.FileSet + 1), 512);
    }

    void Entry(const TUdfNode &n, uint64_t uniqueId) {
        uint8_t *d = At(n.Entry);
        const TFsNode &node = *n.Node;
        const bool directory = node.Kind == TFsKind::Directory;
        const bool data = directory || node.Kind == TFsKind::Symlink; // written here
        PutLE16(d + 20, 4);                                           // strategy 4, one entry
        PutLE16(d + 24, 1);
        d[27] = directory ? 4 : node.Kind == TFsKind::Symlink ? 12 : 5; // ECMA-167 4/14.6.6
        PutLE32(d + 36, UINT32_MAX);                                    // owner and group unknown
        PutLE32(d + 40, UINT32_MAX);
        PutLE32(d + 44, Permissions(node));
        // A directory is linked once by its parent and once by the parent identifier of each
        // subdirectory: two subdirectories and a file give 3. A file counts its names instead.
        uint16_t links = directory ? 1 : n.Names;
        for (int c : n.Children)
            links += U.Nodes[size_t(c)].Node->Kind == TFsKind::Directory;
        PutLE16(d + 48, links);
        const uint64_t size = data ? n.DataBytes : node.Size;
        PutLE64(d + 56, size);
        PutLE64(d + 64, SectorsOf(size));
        for (size_t at : {72, 84, 96})
            PutUdfTime(d + at, node.Modified);
        PutLE32(d + 108, 1);
        PutEntityId(d + 128, UdfImplementationId, TEntitySuffix::Implementation);
        PutLE64(d + 160, uniqueId);
        // A file's extent is already a disc sector and only loses the partition's start, while
        // n.Data is an image sector that Block() converts. An empty file writes no descriptor, so
        // its value goes unused.
        const uint32_t first = data ? Block(n.Data) : Extent(node) - U.PartitionStart;
        size_t ads = 0;
        for (uint64_t done = 0; done < size; ++ads) {
            // The largest piece is a whole number of blocks, 524287, so done / B stays exact. A
            // file of 2 GiB gets two such pieces and one of 4096 bytes. Collect() has refused
            // files whose descriptors would run past the entry's block.
            const uint32_t piece = uint32_t(std::min<uint64_t>(size - done, UdfMaxExtentBytes));
            PutShortAd(d + 176 + 8 * ads, piece, first + uint32_t(done / B));
            done += piece;
        }
        PutLE32(d + 172, uint32_t(8 * ads));
        PutUdfTag(d, UdfFileEntryTag, Block(n.Entry), 176 + 8 * ads);
    }

    uint32_t Extent(const TFsNode &node) const {
        const auto found = Extents.find(&node);
        return found == Extents.end() ? 0 : found->second;
    }

    void Directory(const TUdfNode &n) {
        size_t pos = 0;
        // The parent comes first and has no name. The root's Parent is 0, so it names itself.
        Fid(n, pos, U.Nodes[size_t(n.Parent)].Entry, FidDirectory | FidParent, {});
        for (int c : n.Children) {
            const TUdfNode &child = U.Nodes[size_t(c)];
            const bool directory = child.Node->Kind == TFsKind::Directory;
            // For a further name of a host file, child.Entry is the first name's entry, which
            // makes the two hard links.
            Fid(n, pos, child.Entry, directory ? FidDirectory : 0, child.Id);
        }
    }

    void Fid(const TUdfNode &dir, size_t &pos, uint32_t entry, uint8_t flags,
             const std::string &id) {
        uint8_t *d = At(dir.Data) + pos;
        // Rounded up to 4 bytes: an id of 5 gives 43, padded to 44. FidBytes() in the layout must
        // agree, since it reserved the space.
        const size_t size = (38 + id.size() + 3) & ~size_t(3);
        PutLE16(d + 16, 1);
        d[18] = flags;
        d[19] = uint8_t(id.size());
        PutLongAd(d + 20, B, Block(entry));
        std::memcpy(d + 38, id.data(), id.size());
        // An identifier may run across a block boundary; its tag names the block where it begins.
        PutUdfTag(d, UdfFileIdTag, Block(dir.Data + uint32_t(pos / B)), size);
        pos += size;
    }

    const TIsoLayout &L;
    const TUdfLayout &U;
    // Null when only Anchor() is used, as in EncodeUdfAnchor; the other writers need it.
    uint8_t *M;
    std::u16string VolumeId;
    std::unordered_map<const TFsNode *, uint32_t> Extents;
};

} // namespace

void EncodeUdf(const TIsoLayout &layout, uint8_t *metadata, uint8_t *lastSector) {
    TEncoder encoder(layout, metadata);
    encoder.Volume();
    encoder.Tree();
    encoder.Anchor(lastSector, layout.Disc(layout.ImageSectors - 1));
}

void EncodeUdfAnchor(const TIsoLayout &layout, uint32_t discSector, uint8_t *sector) {
    TEncoder(layout, nullptr).Anchor(sector, discSector);
}
