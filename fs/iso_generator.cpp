// The session image: metadata encoded once, file data streamed.
#include "fs/iso_generator.h"

#include "fs/el_torito.h"
#include "fs/iso9660_records.h"
#include "fs/iso_descriptors.h"
#include "fs/iso_directory.h"
#include "fs/iso_path_table.h"
#include "fs/iso_trees.h"
#include "fs/udf_bridge.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

namespace {

// Produces the session image sector by sector. The constructor encodes descriptors, path tables
// and directories into Metadata once; ReadSectors then fills a request from that buffer, from the
// host files through FileSectors, or from LastSector, which holds the closing UDF anchor.
// FileSectors keeps one run open between calls, and OpenRun and Position tell whether the stream
// can go on without a new open or seek. The layout is held by reference and must stay alive and
// unchanged while the generator is used.
constexpr size_t SectorSize = 2048;

} // namespace

TIsoGenerator::TIsoGenerator(const TIsoLayout &layout) : Layout(layout) { MakeMetadata(); }

void TIsoGenerator::MakeMetadata() {
    const TIsoLayout &l = Layout;
    Metadata.assign(size_t(l.MetadataSectors) * SectorSize, 0);
    const TIsoDir &root = l.Dirs[0];
    TVolumeDescriptor pvd;
    pvd.Type = PrimaryVolumeDescriptor;
    pvd.RootExtent = root.Extent;
    pvd.RootLength = root.Sectors * uint32_t(SectorSize);
    pvd.VolumeId = l.VolumeId;
    // Counted from sector 0 of the disc, not from the session's start, so it takes in what lies
    // before StartSector too.
    pvd.VolumeSpaceSize = l.Disc(l.ImageSectors);
    pvd.PathTableSize = l.PathTableSize;
    pvd.LPathTable = l.Disc(l.LPathTable);
    pvd.MPathTable = l.Disc(l.MPathTable);
    TVolumeDates dates;
    VolumeDate(l.Options.Now, dates.Created);
    std::memcpy(dates.Modified, dates.Created, sizeof dates.Modified);
    uint8_t rootDate[6];
    RecordDate(root.Node ? root.Node->Modified : l.Options.Now, rootDate);
    TVolumeDescriptor end;
    end.Type = VolumeDescriptorTerminator;
    uint8_t *at = Metadata.data() + FirstDescriptorSector * SectorSize;
    // CountDescriptors counted this same list, so the loop uses exactly the sectors reserved for
    // it, terminator included.
    for (const TDescriptorKind kind : DescriptorOrder(l.Options)) {
        switch (kind) {
        case TDescriptorKind::Primary: EncodeVolumeDescriptor(pvd, dates, rootDate, at); break;
        case TDescriptorKind::BootRecord: EncodeBootRecord(l, at); break;
        case TDescriptorKind::Joliet: EncodeTreeDescriptor(l, TTreeKind::Joliet, dates, at); break;
        case TDescriptorKind::Iso1999:
            EncodeTreeDescriptor(l, TTreeKind::Iso1999, dates, at);
            break;
        case TDescriptorKind::Terminator: EncodeVolumeDescriptor(end, dates, rootDate, at); break;
        }
        at += SectorSize;
    }
    if (l.Boot.Image)
        EncodeBootCatalog(l, Metadata.data() + l.Boot.CatalogSector * SectorSize);
    EncodePathTable(l.Dirs, false, Metadata.data() + l.LPathTable * SectorSize);
    EncodePathTable(l.Dirs, true, Metadata.data() + l.MPathTable * SectorSize);
    WriteIsoTrees(l, Metadata.data());
    // Encoded a second time, now with the final extents: SizeDirectories reserved the space from a
    // first run, and the copies rely on equal sizes. Extents are disc addresses, so with
    // StartSector 1000 an Extent of 1020 lands at byte 40960.
    for (size_t d = 0; d < l.Dirs.size(); ++d) {
        const TEncodedDirectory dir = EncodeDirectory(l, int(d));
        const size_t offset = size_t(l.Dirs[d].Extent - l.Options.StartSector) * SectorSize;
        std::memcpy(Metadata.data() + offset, dir.Records.data(), dir.Records.size());
        if (!dir.Continuation.empty()) // an empty vector's data() may be null
            std::memcpy(Metadata.data() + offset + dir.Records.size(), dir.Continuation.data(),
                        dir.Continuation.size());
    }
    if (l.Options.Udf) {
        LastSector.assign(SectorSize, 0);
        EncodeUdf(l, Metadata.data(), LastSector.data());
    }
}

size_t TIsoGenerator::ReadSectors(uint64_t first, void *buf, size_t count, std::string *error) {
    auto *out = static_cast<uint8_t *>(buf);
    // With UDF an image of 5000 sectors has closing = 4999; without it closing equals end, which
    // the loop never reaches.
    const uint64_t end = Layout.ImageSectors, closing = LastSector.empty() ? end : end - 1;
    size_t done = 0;
    while (done < count && first + done < end) {
        const uint64_t sector = first + done;
        uint8_t *dst = out + done * SectorSize;
        size_t n = 1;
        if (sector == closing) {
            std::memcpy(dst, LastSector.data(), SectorSize);
        } else if (sector < Layout.MetadataSectors) {
            n = size_t(std::min<uint64_t>(count - done, Layout.MetadataSectors - sector));
            std::memcpy(dst, Metadata.data() + sector * SectorSize, n * SectorSize);
        } else {
            const size_t limit = size_t(std::min<uint64_t>(count - done, closing - sector));
            n = FileSectors(uint32_t(sector), dst, limit, error);
            // A failure drops the count of sectors already filled in this call. Reading from the
            // end of the image gives 0 as well, but leaves *error untouched.
            if (n == 0)
                return 0;
        }
        done += n;
    }
    return done;
}

void TIsoGenerator::HeadSectors(const TSectorSpan &span, uint8_t *out) {
    for (uint32_t k = 0; k < span.Count; ++k) {
        const uint32_t sector = span.First + k;
        uint8_t *dst = out + size_t(k) * SectorSize;
        // The anchor is encoded anew because its tag depends on the sector it is written to.
        if (Layout.Options.Udf && sector == UdfAnchorSector)
            EncodeUdfAnchor(Layout, sector, dst);
        else
            std::memcpy(dst, Metadata.data() + size_t(sector) * SectorSize, SectorSize);
    }
}

// The part of one file's run from `sector` on, in one read, its last sector padded with
// zeros; or the zeros up to the next run.
size_t TIsoGenerator::FileSectors(uint32_t sector, uint8_t *out, size_t count, std::string *error) {
    // Files must be sorted by First: the run before the first one that starts later is the only
    // one that can hold the sector. With runs from 100 and 110, sector 109 gives the first.
    const auto next = std::upper_bound(Layout.Files.begin(), Layout.Files.end(), sector,
                                       [](uint32_t s, const TFileRun &r) { return s < r.First; });
    const TFileRun *r = next == Layout.Files.begin() ? nullptr : &*(next - 1);
    if (!r || sector >= r->First + r->Sectors) {
        const uint64_t gap = next == Layout.Files.end() ? count : next->First - sector;
        const size_t n = size_t(std::min<uint64_t>(count, gap));
        std::memset(out, 0, n * SectorSize);
        return n;
    }
    if (!Prefetch)
        Prefetch = std::make_unique<TFilePrefetch>(Layout.Files);
    Prefetch->Reached(sector);
    const size_t index = size_t(next - Layout.Files.begin()) - 1;
    if (OpenRun != index && !Open(index, error))
        return 0;
    const size_t n = std::min<size_t>(count, r->First + r->Sectors - sector);
    const uint64_t offset = uint64_t(sector - r->First) * SectorSize;
    // A file of 5000 bytes has three sectors; a read of the last one, at offset 4096, wants 904
    // bytes and the other 1144 are zeroed below.
    const uint64_t want = std::min<uint64_t>(n * SectorSize, r->Node->Size - offset);
    // Sequential reads skip the seek. The state is cleared first because a seek on a stream with
    // failbit set does nothing.
    if (offset != Position) {
        File.clear();
        File.seekg(std::streamoff(offset));
        Position = offset;
    }
    File.read(reinterpret_cast<char *>(out), std::streamsize(want));
    Position += uint64_t(File.gcount());
    if (uint64_t(File.gcount()) != want) {
        *error = PathText(r->Node->HostPath) +
                 ": the file is shorter than when it was listed, or cannot be read";
        // Forgetting the run makes a retry go through Open and its size check again.
        OpenRun = SIZE_MAX;
        return 0;
    }
    std::memset(out + want, 0, n * SectorSize - want);
    // Once the last listed byte is read, one look further finds growth that came after the size
    // check in Open.
    if (Position == r->Node->Size && File.peek() != std::ifstream::traits_type::eof()) {
        *error = PathText(r->Node->HostPath) + ": the file has grown since it was listed";
        OpenRun = SIZE_MAX;
        return 0;
    }
    // The table is patched in the buffer, not in the host file, and just for the read that starts
    // the file.
    if (offset == 0 && r->Node == Layout.Boot.Image.get())
        PatchBootInfoTable(Layout, out);
    return n;
}

void TIsoGenerator::Close() {
    Prefetch.reset();
    File.close();
    File.clear();
    OpenRun = SIZE_MAX;
}

bool TIsoGenerator::Open(size_t run, std::string *error) {
    const TFsNode &node = *Layout.Files[run].Node;
    File.close();
    File.clear();
    // No run counts as open until the checks below have passed, so after a failure the next read
    // tries Open again.
    OpenRun = SIZE_MAX;
    const std::string name = PathText(node.HostPath);
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(node.HostPath, ec);
    if (ec) {
        *error = name + ": the file cannot be read any more (" + ec.message() + ")";
        return false;
    }
    if (size != node.Size) {
        *error = name + ": the file has " + (size < node.Size ? "shrunk" : "grown") +
                 " since it was listed";
        return false;
    }
    File.open(node.HostPath, std::ios::binary);
    if (!File) {
        *error = name + ": the file cannot be opened";
        return false;
    }
    OpenRun = run;
    Position = 0;
    return true;
}
