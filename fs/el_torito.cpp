// El Torito records: a boot record at the descriptor sector the layout chose, a catalog of one
// validation and one default entry, and the information table patched in as the image streams.
#include "fs/el_torito.h"

#include "fs/byte_order.h"
#include "fs/host_files.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t SectorSize = 2048;
constexpr char16_t CatalogName[] = u"boot.catalog";

struct TFloppy {
    uint64_t Bytes;
    uint8_t Media;
    const char *Name;
};
constexpr TFloppy Floppies[] = {
    {1228800, 1, "1.2 MB"}, {1474560, 2, "1.44 MB"}, {2949120, 3, "2.88 MB"}};

const TFloppy *FloppyOf(uint64_t bytes) {
    for (const TFloppy &f : Floppies)
        if (f.Bytes == bytes)
            return &f;
    return nullptr;
}

// The file itself, a link followed to it.
bool StatImage(const fs::path &path, fs::path *real, THostStat *st, std::string *error) {
    *real = path;
    if (!StatHostPath(path, st, error))
        return false;
    if (st->Kind == TFsKind::Symlink) {
        std::error_code ec;
        *real = fs::canonical(path, ec);
        if (ec) {
            *error = PathText(path) + ": " + ec.message();
            return false;
        }
        if (!StatHostPath(*real, st, error))
            return false;
    }
    if (st->Kind != TFsKind::File || st->Special) {
        *error = PathText(path) + ": not a file";
        return false;
    }
    return true;
}

// The sum of the 32-bit little-endian words from byte 64 to the end, the last one padded
// with zeros.
bool ImageChecksum(const fs::path &path, uint64_t size, uint32_t *sum, std::string *error) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> buffer(64 * 1024);
    uint64_t at = 0;
    *sum = 0;
    while (in) {
        in.read(reinterpret_cast<char *>(buffer.data()), std::streamsize(buffer.size()));
        const size_t got = size_t(in.gcount());
        std::memset(buffer.data() + got, 0, buffer.size() - got);
        for (size_t i = 0; i < got; i += 4)
            if (at + i >= 64)
                *sum += GetLE32(&buffer[i]);
        at += got;
    }
    if (at != size) {
        *error = PathText(path) + ": the boot image cannot be read whole";
        return false;
    }
    return true;
}

bool NamesAreFree(const TFsNode &root, const std::u16string &imageName, std::string *error) {
    const std::u16string catalog = CatalogName;
    for (const std::u16string &name : {catalog, imageName})
        if (root.Child(name) || (name == catalog && imageName == catalog)) {
            *error = "\"" + NameText(name) + "\": the disc has an entry of that name already";
            return false;
        }
    return true;
}

} // namespace

bool PlanBoot(const TFsNode &root, TIsoLayout &layout, std::string *error) {
    const TIsoOptions &o = layout.Options;
    if (o.BootImage.empty())
        return true;
    fs::path real;
    THostStat st;
    if (!StatImage(o.BootImage, &real, &st, error)) {
        *error = "the boot image " + *error;
        return false;
    }
    const std::string name = PathText(o.BootImage);
    if (st.Size == 0) {
        *error = "the boot image " + name + " is empty";
        return false;
    }
    const TFloppy *floppy = FloppyOf(st.Size);
    TIsoBoot &b = layout.Boot;
    b.Media = floppy ? floppy->Media : 0;
    // The firmware loads the first CD sector of a no-emulation image (4 x 512 bytes; loaders
    // fetch the rest themselves), or the floppy's boot sector, to the usual 0x7C0:0.
    b.LoadSectors = floppy ? 1 : 4;
    if (o.BootInfoTable && floppy) {
        *error = "the boot image " + name + " is a " + floppy->Name +
                 " floppy image: the boot information table is only for an image without "
                 "floppy emulation";
        return false;
    }
    if (o.BootInfoTable && st.Size < 64) {
        *error = "the boot image " + name + " is too short to hold the boot information table";
        return false;
    }
    if (o.BootInfoTable && !ImageChecksum(real, st.Size, &b.Checksum, error))
        return false;
    THostName imageName = HostName(o.BootImage.filename());
    if (!NamesAreFree(root, imageName.Name, error))
        return false;
    b.Image = std::make_shared<TFsNode>();
    b.Image->Name = std::move(imageName.Name);
    b.Image->RawName = std::move(imageName.Raw);
    b.Image->Size = st.Size;
    b.Image->Modified = st.Modified;
    b.Image->Mode = st.Mode;
    b.Image->HostPath = real;
    b.Catalog = std::make_shared<TFsNode>();
    b.Catalog->Name = CatalogName;
    b.Catalog->Size = SectorSize;
    b.Catalog->Modified = o.Now;
    b.Catalog->Mode = 0444;
    b.Catalog->OnDisc = true; // in the metadata: placed with it, never read from the host
    return true;
}

const TFileRun *BootRun(const TIsoLayout &layout) {
    for (const TFileRun &run : layout.Files)
        if (layout.Boot.Image && run.Node == layout.Boot.Image.get())
            return &run;
    return nullptr;
}

void EncodeBootRecord(const TIsoLayout &layout, uint8_t *sector) {
    std::memset(sector, 0, SectorSize);
    std::memcpy(sector + 1, "CD001", 5);
    sector[6] = 1;
    // The boot system identifier that firmware looks for: 23 ASCII bytes fixed by the boot
    // format, "EL TORITO " and the format's name for its own document.
    static constexpr uint8_t System[23] = {0x45, 0x4C, 0x20, 0x54, 0x4F, 0x52, 0x49, 0x54,
                                           0x4F, 0x20, 0x53, 0x50, 0x45, 0x43, 0x49, 0x46,
                                           0x49, 0x43, 0x41, 0x54, 0x49, 0x4F, 0x4E};
    std::memcpy(sector + 7, System, sizeof System);
    PutLE32(sector + 71, layout.Disc(layout.Boot.CatalogSector));
}

void EncodeBootCatalog(const TIsoLayout &layout, uint8_t *sector) {
    std::memset(sector, 0, SectorSize);
    uint8_t *validation = sector;
    validation[0] = 1; // header; platform 0 = x86
    std::memcpy(validation + 4, "PLIVANTO", 8);
    validation[30] = 0x55;
    validation[31] = 0xAA;
    uint16_t sum = 0;
    for (int i = 0; i < 32; i += 2)
        sum = uint16_t(sum + GetLE16(validation + i));
    PutLE16(validation + 28, uint16_t(0x10000 - sum));
    uint8_t *initial = sector + 32;
    initial[0] = 0x88; // bootable
    initial[1] = layout.Boot.Media;
    PutLE16(initial + 2, 0); // load segment 0: the traditional 0x7C0
    PutLE16(initial + 6, layout.Boot.LoadSectors);
    const TFileRun *run = BootRun(layout);
    PutLE32(initial + 8, run ? layout.Disc(run->First) : 0);
}

void PatchBootInfoTable(const TIsoLayout &layout, uint8_t *sector) {
    const TFileRun *run = BootRun(layout);
    if (!layout.Options.BootInfoTable || !run)
        return;
    std::memset(sector + 8, 0, 56);
    PutLE32(sector + 8, layout.Disc(FirstDescriptorSector));
    PutLE32(sector + 12, layout.Disc(run->First));
    PutLE32(sector + 16, uint32_t(layout.Boot.Image->Size));
    PutLE32(sector + 20, layout.Boot.Checksum);
}
