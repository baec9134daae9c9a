// Bootable images of the file-system writer: the El Torito records as isoinfo and xorriso
// read them, the boot information table as it stands in the image's bytes, what is refused,
// and a PC in QEMU that boots the disc.
#include "boot_image.h"
#include "files.h"
#include "qemu_boot.h"
#include "writer_fixture.h"

#include <cstring>
#include <sstream>

namespace fs = std::filesystem;

namespace {

uint32_t LE32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t LE16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

// Bytes that differ from sector to sector and word to word.
void WritePattern(const fs::path &file, size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 2048 * 13 + 1) & 0xFF);
    std::ofstream(file, std::ios::binary) << bytes;
}

// A line of a listing that starts with the text, the text left out.
std::string LineAfter(const std::string &listing, const std::string &start) {
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0)
            return line.substr(start.size());
    return {};
}

std::vector<std::string> Words(const std::string &text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

std::string ElToritoReport(const fs::path &image) {
    return Shell("xorriso -indev '" + image.string() + "' -report_el_torito plain 2>&1");
}

struct TMedia {
    const char *What;
    size_t Size;
    const char *IsoinfoMedia; // "Boot media ..." of isoinfo -d
    const char *XorrisoEmul;  // the emulation column of xorriso
    const char *LoadSectors;
};

void PrintTo(const TMedia &m, std::ostream *os) { *os << m.What; }

class WriterBootMedia : public WriterTest, public ::testing::WithParamInterface<TMedia> {};

// The size alone decides the emulation; the records point at the catalog and the image, and
// the image on the disc is the host file byte for byte.
TEST_P(WriterBootMedia, RecordsNameTheCatalogAndTheImage) {
    const TMedia &m = GetParam();
    WriteSourceTree(W.Source, {{"docs/readme.txt", 100}});
    const fs::path boot = W.Source.parent_path() / "loader.img";
    WritePattern(boot, m.Size);
    TIsoOptions options;
    options.BootImage = boot;
    ASSERT_TRUE(W.PlanSource(options)) << W.Error;
    ASSERT_TRUE(W.Make()) << W.Error;

    const std::string info = W.Isoinfo("-d");
    EXPECT_NE(info.find("Bootid 88 (bootable)"), std::string::npos) << info;
    EXPECT_NE(info.find(std::string("Boot media ") + m.IsoinfoMedia), std::string::npos) << info;
    EXPECT_NE(info.find("Key 55 AA"), std::string::npos) << info;
    EXPECT_NE(info.find("Load segment 0"), std::string::npos) << info;
    EXPECT_NE(info.find(std::string("Nsect ") + m.LoadSectors), std::string::npos) << info;

    const std::string report = ElToritoReport(W.Image);
    EXPECT_EQ(Words(LineAfter(report, "El Torito cat path :")),
              std::vector<std::string>{"/boot.catalog"})
        << report;
    EXPECT_EQ(Words(LineAfter(report, "El Torito img path :")),
              (std::vector<std::string>{"1", "/loader.img"}))
        << report;
    const std::vector<std::string> entry = Words(LineAfter(report, "El Torito boot img :"));
    ASSERT_EQ(entry.size(), 8u) << report;
    EXPECT_EQ(entry[1], "BIOS");
    EXPECT_EQ(entry[2], "y");
    EXPECT_EQ(entry[3], m.XorrisoEmul);
    EXPECT_EQ(entry[4], "0x0000");
    EXPECT_EQ(entry[6], m.LoadSectors);

    // The catalog's sector in isoinfo's words is xorriso's; the image at its LBA is the file.
    const std::vector<std::string> catalog = Words(LineAfter(report, "El Torito catalog  :"));
    ASSERT_FALSE(catalog.empty()) << report;
    EXPECT_NE(info.find("boot catalog is in sector " + catalog[0]), std::string::npos) << info;
    const std::vector<uint8_t> disc = ReadBytes(W.Image);
    const std::vector<uint8_t> host = ReadBytes(boot);
    const size_t at = std::stoul(entry[7]) * 2048;
    ASSERT_LE(at + host.size(), disc.size());
    EXPECT_TRUE(std::equal(host.begin(), host.end(), disc.begin() + long(at)));

    // The primary descriptor, the boot record, the terminator.
    EXPECT_EQ(disc[16 * 2048], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&disc[17 * 2048 + 1]), 5), "CD001");
    EXPECT_EQ(disc[17 * 2048], 0);
    EXPECT_EQ(disc[18 * 2048], 255);
    // The files of the tree are still there beside the two.
    EXPECT_NE(W.Xorriso("echo").find("/docs/readme.txt"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WriterBootMedia,
    ::testing::Values(TMedia{"small", 3000, "0 (No Emulation Boot)", "none", "4"},
                      TMedia{"one byte over 1.44", 1474561, "0 (No Emulation Boot)", "none", "4"},
                      TMedia{"floppy 1.2", 1228800, "1 (1200 Floppy)", "fd1.2", "1"},
                      TMedia{"floppy 1.44", 1474560, "2 (1.44MB Floppy)", "fd1.4", "1"},
                      TMedia{"floppy 2.88", 2949120, "3 (2.88MB Floppy)", "fd2.8", "1"}));

// The table in the disc's copy of the image, for a session at the start of the disc and one
// further on: disc sectors of the primary descriptor and the image, the image's length and the
// sum of its words from byte 64 on (a last partial word padded with zeros).
TEST_F(WriterTest, BootInfoTableHoldsTheImagesSectorsLengthAndSum) {
    const fs::path boot = W.Source.parent_path() / "isolinux.bin";
    const size_t size = 5003;
    WritePattern(boot, size);
    const std::vector<uint8_t> host = ReadBytes(boot);
    std::vector<uint8_t> padded = host;
    padded.resize((size + 3) / 4 * 4, 0);
    uint32_t sum = 0;
    for (size_t i = 64; i < padded.size(); i += 4)
        sum += LE32(&padded[i]);
    WriteSourceTree(W.Source, {{"a.txt", 10}});

    for (const uint32_t start : {0u, 5000u}) {
        SCOPED_TRACE("session at " + std::to_string(start));
        TIsoOptions options;
        options.BootImage = boot;
        options.BootInfoTable = true;
        options.StartSector = start;
        ASSERT_TRUE(W.PlanSource(options)) << W.Error;
        ASSERT_TRUE(W.Make()) << W.Error;
        const std::vector<uint8_t> disc = ReadBytes(W.Image);
        const uint8_t *record = &disc[17 * 2048];
        // The boot system identifier, as hex: "EL TORITO " and the format's name for its
        // document.
        std::string system;
        for (int i = 7; i < 7 + 23; ++i) {
            system += "0123456789abcdef"[record[i] >> 4];
            system += "0123456789abcdef"[record[i] & 15];
        }
        EXPECT_EQ(system, "454c20544f5249544f2053504543494649434154494f4e");
        const uint32_t catalogSector = LE32(record + 71);
        ASSERT_GE(catalogSector, start + 19);
        const uint8_t *catalog = &disc[(catalogSector - start) * 2048];
        uint16_t check = 0;
        for (int i = 0; i < 32; i += 2)
            check = uint16_t(check + LE16(catalog + i));
        EXPECT_EQ(check, 0) << "validation entry checksum";
        const uint32_t imageSector = LE32(catalog + 32 + 8);
        ASSERT_GE(imageSector, catalogSector);
        const uint8_t *image = &disc[(imageSector - start) * 2048];

        EXPECT_EQ(LE32(image + 8), start + 16);
        EXPECT_EQ(LE32(image + 12), imageSector);
        EXPECT_EQ(LE32(image + 16), size);
        EXPECT_EQ(LE32(image + 20), sum);
        EXPECT_TRUE(std::all_of(image + 24, image + 64, [](uint8_t b) { return b == 0; }));
        EXPECT_TRUE(std::equal(host.begin(), host.begin() + 8, image));
        EXPECT_TRUE(std::equal(host.begin() + 64, host.end(), image + 64));
        if (start == 0) {
            EXPECT_NE(
                LineAfter(ElToritoReport(W.Image), "El Torito img opts :").find("boot-info-table"),
                std::string::npos);
        }
    }
    EXPECT_EQ(ReadBytes(boot), host) << "the host file is never changed";
}

struct TBootRefusal {
    const char *What;
    const char *ImageName; // under the test folder; nullptr for no file
    size_t Size;
    bool Table;
    std::vector<TSourceFile> Tree; // in the root beside it
    const char *Error;
};

void PrintTo(const TBootRefusal &r, std::ostream *os) { *os << r.What; }

class WriterBootRefusal : public ::testing::TestWithParam<TBootRefusal> {
  protected:
    TWriterJob W{MakeTestDir("writer")};
};

TEST_P(WriterBootRefusal, PlanFailsSayingWhy) {
    const TBootRefusal &r = GetParam();
    WriteSourceTree(W.Source, r.Tree);
    WriteSourceTree(W.Source, {{"keep.txt", 5}});
    TIsoOptions options;
    options.BootImage = W.Source.parent_path() / (r.ImageName ? r.ImageName : "missing.img");
    if (r.ImageName && std::string(r.ImageName) == "folder")
        fs::create_directories(options.BootImage);
    else if (r.ImageName)
        WritePattern(options.BootImage, r.Size);
    options.BootInfoTable = r.Table;
    EXPECT_FALSE(W.PlanSource(options));
    EXPECT_NE(W.Error.find(r.Error), std::string::npos) << W.Error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriterBootRefusal,
    ::testing::Values(
        TBootRefusal{"missing", nullptr, 0, false, {}, "missing.img: "},
        TBootRefusal{"empty", "boot.img", 0, false, {}, "boot.img is empty"},
        TBootRefusal{"folder", "folder", 0, false, {}, "folder: not a file"},
        TBootRefusal{"table on a floppy",
                     "fd.img",
                     1474560,
                     true,
                     {},
                     "1.44 MB floppy image: the boot information table is only for an image "
                     "without floppy emulation"},
        TBootRefusal{"table on 40 bytes", "tiny.bin", 40, true, {}, "too short"},
        TBootRefusal{"catalog name taken",
                     "boot.img",
                     3000,
                     false,
                     {{"boot.catalog", 1}},
                     "\"boot.catalog\": the disc has an entry of that name already"},
        TBootRefusal{"image name taken",
                     "boot.img",
                     3000,
                     false,
                     {{"boot.img", 1}},
                     "\"boot.img\": the disc has an entry of that name already"},
        TBootRefusal{"image named as the catalog",
                     "boot.catalog",
                     3000,
                     false,
                     {},
                     "\"boot.catalog\": the disc has an entry of that name already"}));

// The boot image is read like any file: one that grew since the layout stops the image.
TEST(WriterBootChange, AnImageThatGrewStopsTheImageNamingIt) {
    TWriterJob W{MakeTestDir("writer")};
    const fs::path boot = W.Source.parent_path() / "grows.img";
    WritePattern(boot, 3000);
    TIsoOptions options;
    options.BootImage = boot;
    options.BootInfoTable = true;
    ASSERT_TRUE(W.Plan({}, options)) << W.Error;
    WritePattern(boot, 5000);
    EXPECT_FALSE(W.Make());
    EXPECT_NE(W.Error.find("grows.img: the file has grown"), std::string::npos) << W.Error;
}

// A PC boots the disc: firmware reads the catalog, loads the image and runs it.
struct TBootRun {
    const char *What;
    TBootImageKind Kind;
    bool Table;
};

void PrintTo(const TBootRun &b, std::ostream *os) { *os << b.What; }

class WriterBootQemu : public ::testing::TestWithParam<TBootRun> {
  protected:
    TWriterJob W{MakeTestDir("writer")};
};

TEST_P(WriterBootQemu, SeaBiosRunsTheBootImage) {
    if (!HaveQemu() || !HaveBootAssembler())
        GTEST_SKIP() << "qemu-system-x86_64 or GNU as/objcopy is not installed "
                        "(Debian packages qemu-system-x86 and binutils)";
    const TBootRun &b = GetParam();
    const fs::path boot = W.Source.parent_path() / "serial.img";
    std::string error;
    ASSERT_TRUE(MakeSerialBootImage(boot, "Plivanto boot ok", b.Kind, &error, 6000)) << error;
    WriteSourceTree(W.Source, {{"docs/readme.txt", 100}});
    TIsoOptions options;
    options.BootImage = boot;
    options.BootInfoTable = b.Table;
    ASSERT_TRUE(W.PlanSource(options)) << W.Error;
    ASSERT_TRUE(W.Make()) << W.Error;
    std::string serial;
    EXPECT_TRUE(BootCdUntilSerial(W.Image, "Plivanto boot ok", 60, &serial, &error))
        << "serial port: " << serial << "\nQEMU: " << error;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WriterBootQemu,
    ::testing::Values(TBootRun{"no emulation", TBootImageKind::NoEmulation, false},
                      TBootRun{"no emulation with the table", TBootImageKind::NoEmulation, true},
                      TBootRun{"1.44 MB floppy", TBootImageKind::Floppy144, false}));

} // namespace
