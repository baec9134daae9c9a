// The layout of an ISO 9660 session: where its descriptors, path tables, directories with
// their continuation areas, and file extents go. Addresses are disc sectors: a session that
// starts at sector N has its primary descriptor at N + 16.
#pragma once
#include "fs/fs_node.h"
#include "fs/udf_layout_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One name in a directory: a file (one record per extent), a subdirectory, a symbolic link,
// or the stand-in for a subdirectory moved to the relocation directory.
struct TIsoEntry {
    const TFsNode *Node = nullptr;
    std::string Id;
    int Dir = -1;       // the subdirectory recorded here
    int MovedDir = -1;  // the relocated subdirectory this stand-in points to (CL)
    bool Moved = false; // recorded in the relocation directory (RE)
    uint32_t Extent = 0;
    uint64_t Size = 0;
    uint32_t Links = 1; // the names of a file, as Rock Ridge shows it
};

struct TIsoDir {
    const TFsNode *Node = nullptr; // nullptr for the relocation directory
    std::string Id;                // in its parent; the root's is empty
    int Parent = 0;                // in the ISO 9660 hierarchy, as the path table lists it
    int RealParent = 0;            // where Rock Ridge shows it (PL)
    int Level = 1;
    uint32_t Links = 2; // as Rock Ridge shows it: itself, its parent, its subdirectories
    std::vector<TIsoEntry> Entries;
    uint32_t Extent = 0;
    uint32_t Sectors = 0;
    uint32_t ContinuationExtent = 0;
    uint32_t ContinuationSectors = 0;
};

// The data of one new file: `Sectors` sectors from image sector `First` on.
struct TFileRun {
    uint32_t First = 0;
    uint32_t Sectors = 0;
    const TFsNode *Node = nullptr;
};

struct TIsoOptions {
    uint32_t StartSector = 0; // the disc sector of the image's first sector
    std::u16string VolumeId;  // "PLIVANTO" when empty
    int64_t Now = 0;          // UTC seconds: the volume's dates
    // A host file to boot from (El Torito), empty for none; with BootInfoTable the disc's copy
    // of it carries the boot information table in its bytes 8-63.
    std::filesystem::path BootImage;
    bool BootInfoTable = false;
    bool Udf = false;     // a UDF bridge over the same files
    bool Joliet = false;  // a Joliet hierarchy beside the primary one
    bool Iso1999 = false; // an ISO 9660:1999 hierarchy beside the primary one
    // The session grows a rewritable disc's one session: its head (below) is written over
    // the disc's own at the end, and must not fall on data the disc keeps.
    bool GrowInPlace = false;
};

// The El Torito boot: the image and its catalog stand in the root as files of their own.
struct TIsoBoot {
    std::shared_ptr<TFsNode> Image;   // read from the host like any file
    std::shared_ptr<TFsNode> Catalog; // its sector lies among the metadata
    uint32_t RecordSector = 0;        // image sectors
    uint32_t CatalogSector = 0;
    uint8_t Media = 0;        // the catalog's media type: 0 no emulation, 1-3 floppies
    uint16_t LoadSectors = 0; // virtual 512-byte sectors
    uint32_t Checksum = 0;    // of the image's 32-bit words from byte 64 on
};

enum class TTreeKind : uint8_t { Joliet, Iso1999 };

// A second hierarchy over the primary one's file extents, without Rock Ridge and without the
// relocation of deep folders: its identifiers are the recorded bytes (UCS-2 big-endian for
// Joliet, UTF-8 for ISO 9660:1999).
struct TIsoTree {
    TTreeKind Kind = TTreeKind::Joliet;
    std::vector<TIsoDir> Dirs; // path table order, the root at 0
    uint32_t PathTableSize = 0;
    uint32_t LPathTable = 0; // image sectors
    uint32_t MPathTable = 0;
};

constexpr int MaxIsoLevels = 8;
constexpr size_t MaxPathTableDirectories = 65535;
constexpr uint64_t MaxExtentBytes = 0xFFFFF800; // the largest sector multiple below 4 GiB
constexpr uint32_t FirstDescriptorSector = 16;

struct TIsoLayout {
    TIsoOptions Options;
    std::string VolumeId;
    std::vector<TIsoDir> Dirs; // path table order: parents first, the root at 0
    std::vector<TFileRun> Files;
    TIsoBoot Boot;                // no Image: no boot
    std::vector<TIsoTree> Trees;  // in descriptor order
    uint32_t DescriptorCount = 1; // before the terminator
    uint32_t PathTableSize = 0;   // bytes
    uint32_t LPathTable = 0;      // image sectors from here on
    uint32_t MPathTable = 0;
    uint32_t MetadataSectors = 0; // everything before the first file extent
    uint32_t ImageSectors = 0;
    TUdfLayout Udf;
    std::string RelocationName; // the relocation directory's Rock Ridge name, if there is one

    uint32_t Disc(uint32_t imageSector) const { return Options.StartSector + imageSector; }
};

// Image sectors [First, First + Count).
struct TSectorSpan {
    uint32_t First = 0;
    uint32_t Count = 0;
};
