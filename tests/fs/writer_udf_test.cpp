// The UDF bridge of the file-system writer: read back by udfinfo, by a reader of the on-disc
// structures written here, and by the ISO 9660 readers, which must still see their tree.
#include "files.h"
#include "fs/udf_layout.h"
#include "udf_reader.h"
#include "writer_fixture.h"

#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Plans a UDF bridge image with the fixture, writes it with W.Make and reads it back through
// TUdfReader, so the checks rest on the bytes in the image. Walk turns the directory entries below
// the root into a map from path to TSeen, and SourceTree builds the same map from the source
// folder, which lets two tests compare them path by path. A layout has to be planned before Make,
// and an anchor mounted before Root, Pd or File is used. Names read from UDF keep their leading
// compression byte, which is why expected ones are built with Cs8.
std::string Cs8(const std::string &name) { return "\x08" + name; }

TEST(UdfRecords, CrcAndCs0Names) {
    const uint8_t sample[] = {0x70, 0x6A, 0x77}; // the standard's own example
    EXPECT_EQ(UdfCrc(sample, 3), 0x3299);

    // Both are too long for CS0: 300 one-byte characters, and 200 units of two bytes each, 400
    // bytes in all.
    const std::u16string longAscii(300, u'a');
    const std::u16string longWide(200, u'\u65e5');
    std::u16string pairs;
    for (int i = 0; i < 100; ++i)
        pairs += u"\U0001F600";
    // One character above U+00FF turns the whole name to 16 bits: the 'a' after U+65E5 is stored
    // as 00 61, behind a leading 0x10 instead of 8.
    struct {
        std::u16string In;
        // A literal with a zero byte needs its length given, or it would end there. "\xdf" and "e"
        // are separate literals because a hex escape takes in every hex digit that follows.
        std::string Out;
    } cases[] = {
        {u"Readme.txt", Cs8("Readme.txt")},
        {u"Gr\u00f6\u00dfe", Cs8("Gr\xf6\xdf"
                                 "e")},
        {u"\u65e5a", std::string("\x10\x65\xe5\x00\x61", 5)},
        {longAscii, Cs8(std::string(254, 'a'))},
        {longWide, "\x10" +
                       [] {
                           std::string s;
                           // 127 units make 254 bytes, 255 with the compression byte; one more
                           // unit would not fit.
                           for (int i = 0; i < 127; ++i)
                               s += "\x65\xe5";
                           return s;
                       }()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UdfCs0(c.In), c.Out) << NameText(c.In);
    // A pair is never cut: 63 whole pairs (252 bytes) and no lone high surrogate.
    const std::string cut = UdfCs0(pairs);
    // 1 + 63 * 4 = 253. Two bytes are still free, enough for a high surrogate but not for its
    // partner.
    EXPECT_EQ(cut.size(), 253u);
    // Units are stored high byte first, so the second byte from the end is the high byte of the
    // last unit. Low surrogates have DC to DF there: U+1F600 ends in DE00, and DE & FC = DC, while
    // a high surrogate would give D8.
    EXPECT_EQ(uint8_t(cut[cut.size() - 2]) & 0xFC, 0xDC);
}

// Paths below the root of what a UDF reader sees: a file's size and bytes, or a folder.
struct TSeen {
    // False for a symbolic link too, whose Data stays empty in both maps; only Link is filled for
    // it.
    bool Directory = false;
    std::vector<uint8_t> Data;
    std::string Link; // a symbolic link's target
};

// A target from ECMA-167 4/14.16 path components of 8-bit CS0 names.
std::string LinkTarget(const std::vector<uint8_t> &data) {
    std::string target;
    // A component is a type, a length L, two more bytes and L bytes of name, so the next one
    // starts 4 + L further on. "Docs" has L = 5, its compression byte included, and takes 9 bytes.
    for (size_t at = 0; at + 4 <= data.size(); at += 4 + data[at + 1]) {
        // The root component already ends in a slash: root, "etc", ".." become "/", "/etc",
        // "/etc/..".
        if (!target.empty() && target != "/")
            target += '/';
        const uint8_t type = data[at];
        if (type == 2)
            target = "/";
        else if (type == 3 || type == 4)
            target += type == 3 ? ".." : ".";
        else if (type == 5 && data[at + 1] > 0 && data[at + 4] == 8)
            target.append(data.begin() + long(at) + 5, data.begin() + long(at) + 4 + data[at + 1]);
        else
            target += "(component " + std::to_string(type) + ")";
    }
    return target;
}

// Calls itself for each subfolder, with the root's path given as "" so that keys begin with one
// slash. A failed ASSERT ends only the current call; the callers go on with their remaining
// entries.
void Walk(TUdfReader &udf, uint32_t entry, const std::string &path,
          std::map<std::string, TSeen> &seen) {
    const TUdfFile dir = udf.File(entry);
    ASSERT_TRUE(dir.Directory) << path;
    uint16_t subdirs = 0;
    for (const auto &[id, child] : dir.Children) {
        const TUdfFile file = udf.File(child);
        // A 16-bit name gets a prefix no source path has, so trees compared through this function
        // need names of plain ASCII.
        const std::string name = id[0] == 8 ? id.substr(1) : "(16-bit)" + id.substr(1);
        const std::string full = path + "/" + name;
        if (file.Directory) {
            ++subdirs;
            seen[full].Directory = true;
            Walk(udf, child, full, seen);
            continue;
        }
        // The extents must add up to the file's size to the byte, not to whole sectors; an empty
        // file passes with no extents.
        uint64_t sum = 0;
        for (const TUdfAd &ad : file.Ads) {
            EXPECT_LE(ad.Bytes, UdfMaxExtentBytes) << full;
            sum += ad.Bytes;
        }
        EXPECT_EQ(sum, file.Size) << full;
        // Type 12 is a symbolic link, whose data is path components rather than text.
        if (file.Type == 12)
            seen[full].Link = LinkTarget(udf.Data(file));
        else
            seen[full].Data = udf.Data(file);
    }
    // A folder is counted once for its own entry and once for the parent entry in each subfolder:
    // a root with three folders has 4.
    EXPECT_EQ(dir.Links, 1 + subdirs) << path;
}

std::map<std::string, TSeen> SourceTree(const fs::path &source) {
    std::map<std::string, TSeen> tree;
    for (const auto &e : fs::recursive_directory_iterator(source)) {
        const std::string path = "/" + e.path().lexically_relative(source).generic_string();
        // Tested before is_directory, which follows links and would describe the target, or
        // nothing when the target doesn't exist.
        if (e.is_symlink()) {
            tree[path].Link = fs::read_symlink(e.path()).string();
            continue;
        }
        tree[path].Directory = e.is_directory();
        if (!e.is_directory())
            tree[path].Data = ReadBytes(e.path());
    }
    return tree;
}

class WriterUdfTest : public WriterTest {
  protected:
    TIsoOptions Udf(uint32_t start = 0) {
        TIsoOptions options;
        options.Udf = true;
        options.StartSector = start;
        options.VolumeId = u"Plivanto Test";
        return options;
    }
};

TEST_F(WriterUdfTest, TreeReadsBackThroughUdfinfoOurReaderAndIso9660) {
    // Names that share a long beginning or differ only in case must stay apart, and the d1 to d10
    // chain is deeper than the eight levels of plain ISO 9660.
    WriteSourceTree(W.Source, {{"Long File Name A.txt", 10, 1600000000},
                               {"Long File Name B.txt", 5000, 1600000000},
                               {"readme.txt", 11},
                               {"README.TXT", 12},
                               {"Docs/Notes.txt", 1234},
                               {"Docs/" + std::string(200, 'n') + ".txt", 3},
                               {"empty.bin", 0},
                               {"d1/d2/d3/d4/d5/d6/d7/d8/d9/d10/deep.txt", 7}});
    fs::create_directories(W.Source / "Empty Folder");
#ifndef _WIN32
    fs::create_symlink("Docs/Notes.txt", W.Source / "link");
    // With the other link this covers root, "..", "." and named components; the target need not
    // exist.
    fs::create_symlink("/etc/../x/./y", W.Source / "absolute link");
#endif
    ASSERT_TRUE(W.PlanSource(Udf())) << W.Error;
    ASSERT_TRUE(W.Make()) << W.Error;

    std::string udfinfo;
    // Without udfinfo installed only this block is skipped; the reader's checks below still run.
    if (RunCommand("command -v udfinfo", &udfinfo)) {
        udfinfo = Shell("udfinfo '" + W.Image.string() + "' 2>&1");
        EXPECT_NE(udfinfo.find("label=Plivanto Test"), std::string::npos) << udfinfo;
        EXPECT_NE(udfinfo.find("udfrev=1.02"), std::string::npos) << udfinfo;
        // The partition lies behind the descriptors and the anchor at 256, over none of them.
        EXPECT_EQ(udfinfo.find("Warning"), std::string::npos) << udfinfo;
    }

    TUdfReader udf(W.Image, 0);
    ASSERT_TRUE(udf.Mount(W.Layout.ImageSectors - 1)) << "the closing anchor";
    ASSERT_TRUE(udf.Mount(256));
    std::map<std::string, TSeen> seen;
    Walk(udf, udf.Root, "", seen);
    const std::map<std::string, TSeen> source = SourceTree(W.Source);
    for (const auto &[path, want] : source) {
        // Must stop the test here: seen[path] would insert a missing path and so hide the gap from
        // the size comparison after the loop.
        ASSERT_TRUE(seen.count(path)) << path;
        EXPECT_EQ(seen[path].Directory, want.Directory) << path;
        EXPECT_TRUE(seen[path].Data == want.Data) << path;
        EXPECT_EQ(seen[path].Link, want.Link) << path;
    }
    EXPECT_EQ(seen.size(), source.size()) << "nothing more";
    // Offset 188 of the partition descriptor holds its first sector. With no imported file to
    // cover, the partition can start behind the anchor.
    EXPECT_GT(TUdfReader::Get32(&udf.Pd[188]), 256u) << "the partition starts past the anchor";

    // The ISO 9660 tree is whole beside it.
    const std::string lsdl = W.Xorriso("lsdl");
    std::vector<std::string> paths = {"/Long File Name B.txt", "/Docs/Notes.txt",
                                      "/d1/d2/d3/d4/d5/d6/d7/d8/d9/d10/deep.txt"};
#ifndef _WIN32
    paths.push_back("/link");
#endif
    for (const std::string &path : paths)
        EXPECT_NE(lsdl.find("'" + path + "'"), std::string::npos) << path << "\n" << lsdl;
    EXPECT_NE(W.Isoinfo("-d").find("Volume id: PLIVANTO_TEST"), std::string::npos);
}

// Imported files keep their sectors; the anchors and every address follow the session start.
TEST_F(WriterUdfTest, SessionsAndImportedFilesAreAddressedOnTheDisc) {
    for (const uint32_t start : {0u, 30000u}) {
        SCOPED_TRACE(start);
        // Both passes use the same fixture, so the nodes of the first must go before the second
        // adds its own.
        W.Root = {};
        W.Root.Kind = TFsKind::Directory;
        W.Root.Modified = WriterClock;
        auto old = std::make_unique<TFsNode>();
        old->Name = u"old.dat";
        old->Size = 10000;
        old->OnDisc = true;
        old->DiscSector = 5000;
        auto dir = std::make_unique<TFsNode>();
        dir->Name = u"\u65e5";
        dir->Kind = TFsKind::Directory;
        W.Root.Children.push_back(std::move(old));
        W.Root.Children.push_back(std::move(dir));
        TIsoOptions options = Udf(start);
        options.Now = WriterClock;
        ASSERT_TRUE(PlanIsoLayout(W.Root, options, &W.Layout, &W.Error)) << W.Error;
        ASSERT_TRUE(W.Make()) << W.Error;

        TUdfReader udf(W.Image, start);
        ASSERT_TRUE(udf.Mount(start + W.Layout.ImageSectors - 1));
        ASSERT_TRUE(udf.Mount(start + 256));
        EXPECT_EQ(TUdfReader::Get32(&udf.Pd[188]), 0u)
            << "old.dat lies below the session: the partition starts at sector 0";
        // Offset 192 holds the length in sectors. Counted from sector 0, it ends just before the
        // closing anchor.
        EXPECT_EQ(TUdfReader::Get32(&udf.Pd[192]), start + W.Layout.ImageSectors - 1)
            << "the partition reaches the anchor that closes the session";
        const TUdfFile root = udf.File(udf.Root);
        ASSERT_EQ(root.Children.size(), 2u);
        const TUdfFile file = udf.File(root.Children.at(Cs8("old.dat")));
        ASSERT_EQ(file.Ads.size(), 1u);
        // Extents count blocks from the partition start, which is 0 here, so the block equals the
        // disc sector.
        EXPECT_EQ(file.Ads[0].Block, 5000u);
        EXPECT_EQ(file.Ads[0].Bytes, 10000u);
        EXPECT_TRUE(udf.File(root.Children.at(std::string("\x10\x65\xe5", 3))).Directory);
    }
}

// Names longer than CS0's 255 bytes are cut (8-bit text to 254 characters, 16-bit to 127
// units) and numbered where the cut makes two of them equal.
TEST_F(WriterUdfTest, LongNamesAreCutToTheirLimitAndStayUnique) {
    // 252 units, so the digit added below is unit 253, well past the cut at 127, and both names
    // are cut to the same text.
    const std::u16string wide = u"\u65e5" + std::u16string(251, u'x');
    const std::string wideCut = [] {
        std::string s("\x10\x65\xe5", 3);
        for (int i = 0; i < 126; ++i)
            s += std::string("\0x", 2);
        return s;
    }();
    // 125 units are kept to make room for "~1", 127 again. The literal is split before the 1
    // because "\01" would be read as one octal escape.
    std::string wideNumbered = wideCut.substr(0, 1 + 2 * 125) + std::string("\0~\0"
                                                                            "1",
                                                                            4);
    // The first of two equal cuts keeps the plain name and the second gives up two characters for
    // its number: 252 + 2 = 254.
    const struct {
        std::u16string Name;
        std::string Id;
    } cases[] = {
        {std::u16string(255, u'a'), Cs8(std::string(254, 'a'))},
        {std::u16string(254, u'a') + u"b", Cs8(std::string(252, 'a') + "~1")},
        {wide + u"1", wideCut},
        {wide + u"2", wideNumbered},
        {u"short", Cs8("short")},
    };
    W.Root = {};
    W.Root.Kind = TFsKind::Directory;
    for (const auto &c : cases) {
        auto node = std::make_unique<TFsNode>();
        node->Name = c.Name;
        node->Size = 1;
        node->OnDisc = true;
        // The nodes may share a sector, since only their names are checked.
        node->DiscSector = 5000;
        W.Root.Children.push_back(std::move(node));
    }
    ASSERT_TRUE(PlanIsoLayout(W.Root, Udf(), &W.Layout, &W.Error)) << W.Error;
    ASSERT_TRUE(W.Make()) << W.Error;

    TUdfReader udf(W.Image, 0);
    ASSERT_TRUE(udf.Mount(256));
    const TUdfFile root = udf.File(udf.Root);
    // Children is keyed by name, so two equal names would leave fewer entries than cases.
    EXPECT_EQ(root.Children.size(), std::size(cases));
    for (const auto &c : cases)
        EXPECT_TRUE(root.Children.count(c.Id)) << NameText(c.Name);
}

// A tree whose UDF entries do not fit below the anchor: they and the ISO 9660 directories go
// past it, and sector 256 stays the anchor.
TEST_F(WriterUdfTest, ManyFilesGoPastTheAnchor) {
    // Each file needs a block for its UDF file entry, so 400 of them cannot fit below sector 256.
    // Sizes run from 0 to 399 bytes.
    std::vector<TSourceFile> files;
    for (int i = 0; i < 400; ++i)
        files.push_back({"Many/file " + std::to_string(i) + ".txt", i});
    WriteSourceTree(W.Source, files);
    ASSERT_TRUE(W.PlanSource(Udf())) << W.Error;
    // Fails if a more compact layout ever brings the file set below the anchor, as the rest would
    // then pass without testing anything.
    ASSERT_GT(W.Layout.Udf.FileSet, 256u) << "the case this test is for";
    ASSERT_TRUE(W.Make()) << W.Error;

    TUdfReader udf(W.Image, 0);
    ASSERT_TRUE(udf.Mount(256));
    std::map<std::string, TSeen> seen;
    Walk(udf, udf.Root, "", seen);
    const std::map<std::string, TSeen> source = SourceTree(W.Source);
    for (const auto &[path, want] : source)
        EXPECT_TRUE(seen.count(path) && seen[path].Data == want.Data) << path;
    const std::string lsdl = W.Xorriso("lsdl");
    for (int i = 0; i < 400; i += 37)
        EXPECT_NE(lsdl.find("'/Many/file " + std::to_string(i) + ".txt'"), std::string::npos);
}

// A suite name of its own lets a test filter leave the slow cases out.
class WriterSlowUdf : public WriterUdfTest {};

#ifndef _WIN32
TEST_F(WriterSlowUdf, AFileOf4GiBAndOneByteIsOneFileOfSeveralExtents) {
    const uint64_t size = (uint64_t(4) << 30) + 1;
    {
        std::ofstream big(W.Source / "big.bin", std::ios::binary);
        // Seeking to the last byte and writing it gives the full size without writing 4 GiB of
        // zeros. The inner scope closes the file before it is planned.
        big.seekp(std::streamoff(size - 1));
        big.put('Z');
    }
    ASSERT_TRUE(W.PlanSource(Udf())) << W.Error;
    ASSERT_TRUE(W.Make()) << W.Error;

    TUdfReader udf(W.Image, 0);
    ASSERT_TRUE(udf.Mount(256));
    const TUdfFile root = udf.File(udf.Root);
    ASSERT_EQ(root.Children.size(), 1u);
    const TUdfFile big = udf.File(root.Children.at(Cs8("big.bin")));
    EXPECT_EQ(big.Size, size);
    // An extent's length has 30 bits, so four extents stay below 4 GiB and the rest needs a fifth.
    ASSERT_EQ(big.Ads.size(), 5u);
    uint64_t sum = 0;
    for (const TUdfAd &ad : big.Ads) {
        // Each extent must begin where the bytes before it end, which requires all but the last to
        // fill whole sectors.
        EXPECT_EQ(ad.Block, big.Ads[0].Block + sum / 2048) << "one extent, in order";
        EXPECT_LE(ad.Bytes, UdfMaxExtentBytes);
        sum += ad.Bytes;
    }
    EXPECT_EQ(sum, size);
    // Reads only the sector that holds the last byte rather than the whole file.
    const std::vector<uint8_t> last =
        udf.Block(big.Ads.back().Block + (big.Ads.back().Bytes - 1) / 2048);
    EXPECT_EQ(last[(big.Ads.back().Bytes - 1) % 2048], 'Z');
}

// Each line "MD5  ./PATH" of the files below the folder, in the form busybox prints them.
std::set<std::string> Md5Lines(const std::string &listing) {
    std::set<std::string> lines;
    std::istringstream in(listing);
    // The 32 digits of the sum come first, so the two blanks and "./" sit at 32 to 35. Boot
    // messages, markers and LINK lines fail this test, and the set makes the order of find
    // irrelevant.
    for (std::string line; std::getline(in, line);)
        if (line.size() > 34 && line.compare(32, 4, "  ./") == 0)
            lines.insert(line);
    return lines;
}

// Debian's kernel under QEMU mounts the image as UDF and as ISO 9660 and reads the same files
// and the same link targets.
TEST_F(WriterSlowUdf, TheKernelMountsBothTreesWithTheSameFiles) {
    std::string out;
    if (!RunCommand("command -v qemu-system-x86_64 && ls /boot/vmlinuz-*", &out))
        GTEST_SKIP() << "QEMU or Debian's kernel is not installed";
    WriteSourceTree(W.Source, {{"Long File Name.txt", 5000},
                               {"Gr\xc3\xb6\xc3\x9f"
                                "e \xe6\x97\xa5\xe6\x9c\xac.txt",
                                13},
                               {"Docs/Notes.txt", 70000},
                               {"empty.bin", 0}});
    fs::create_directories(W.Source / "Empty Folder");
    fs::create_symlink("Docs/Notes.txt", W.Source / "link");
    fs::create_symlink("/etc/../x/./y", W.Source / "Docs/absolute");
    ASSERT_TRUE(W.PlanSource(Udf())) << W.Error;
    ASSERT_TRUE(W.Make()) << W.Error;
    const std::set<std::string> want =
        Md5Lines(Shell("cd '" + W.Source.string() + "' && find . -type f -exec md5sum {} + 2>&1"));
    // Links are not counted by -type f. The check also keeps an empty list from matching an empty
    // answer of the guest.
    ASSERT_EQ(want.size(), 4u);
    const std::set<std::string> links = {"LINK ./link -> Docs/Notes.txt",
                                         "LINK ./Docs/absolute -> /etc/../x/./y"};

    // The marker is printed before each mount, so a failed mount leaves its part empty and the
    // comparison fails. The loop over links splits at blanks, so link names here must have none,
    // and the script must hold no single quote as it is passed inside a pair of them.
    const std::string guest =
        "for t in udf iso9660; do mkdir -p /mnt/$t; echo \"@@@ $t\"; "
        "mount -t $t -o ro /dev/sr0 /mnt/$t && (cd /mnt/$t && find . -type f -exec md5sum {} + && "
        "for l in $(find . -type l); do echo \"LINK $l -> $(readlink $l)\"; done); "
        "umount /mnt/$t; done";
    const std::string command = "python3 '" PLIVANTO_SOURCE_DIR
                                "/tests/kernel/qemu-run.py' --timeout 900 --drive 'virtio-scsi:" +
                                W.Image.string() + "' --module udf --module isofs -- sh -c '" +
                                guest + "' 2>&1";
    const bool ran = RunCommand(command, &out);
    // Looked at before the exit status, so that a run the script skipped is not reported as a
    // failure.
    if (out.find("skipped: ") != std::string::npos)
        GTEST_SKIP() << out;
    ASSERT_TRUE(ran) << out;
    // Everything before this marker belongs to UDF and the rest to ISO 9660, so neither tree can
    // pass on the other's lines.
    const size_t iso = out.find("@@@ iso9660");
    ASSERT_NE(iso, std::string::npos) << out;
    EXPECT_EQ(Md5Lines(out.substr(0, iso)), want) << out;
    EXPECT_EQ(Md5Lines(out.substr(iso)), want) << out;
    for (const std::string &link : links) {
        EXPECT_NE(out.substr(0, iso).find(link), std::string::npos) << "udf: " << link << "\n"
                                                                    << out;
        EXPECT_NE(out.substr(iso).find(link), std::string::npos) << "iso9660: " << link;
    }
}
#endif

} // namespace
