// Links in Rock Ridge: symbolic link targets read back as readlink gives them, hard links as
// one extent with the count of their names, and names and targets that fill the record before
// they continue outside it.
#include "files.h"
#include "fs/iso9660_records.h"
#include "udf_reader.h"
#include "writer_fixture.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

#ifndef _WIN32
namespace {

// "name -> target" lines of a listing, for the names given.
std::map<std::string, std::string> Targets(const std::string &listing,
                                           const std::set<std::string> &names) {
    std::map<std::string, std::string> out;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        const size_t arrow = line.find(" -> ");
        if (arrow == std::string::npos)
            continue;
        for (const std::string &name : names)
            if (arrow >= name.size() + 2 &&
                (line.compare(arrow - name.size() - 1, name.size() + 1, "/" + name) == 0 ||
                 line.compare(arrow - name.size() - 2, name.size() + 2, "/" + name + "'") == 0 ||
                 line.compare(arrow - name.size() - 2, name.size() + 2, "  " + name) == 0)) {
                std::string target = line.substr(arrow + 4);
                if (target.size() >= 2 && target.front() == '\'' && target.back() == '\'')
                    target = target.substr(1, target.size() - 2); // xorriso quotes it
                target.erase(target.find_last_not_of(' ') + 1);   // isoinfo pads it
                out[name] = target;
            }
    }
    return out;
}

TEST_F(WriterTest, LinkTargetsReadBackAsTheHostGivesThem) {
    std::string longTarget;
    for (int i = 0; i < 12; ++i)
        longTarget += "../../a rather long component " + std::to_string(i) + "/";
    longTarget += "end"; // several SL entries
    const std::map<std::string, std::string> links = {
        {"double", "//x"},  {"inner", "a//b"},  {"both", "/a//b/"},   {"root", "/"},
        {"trailing", "a/"}, {"up", "../x/./y"}, {"long", longTarget},
    };
    fs::create_directories(W.Source / "L");
    std::set<std::string> names;
    for (const auto &[name, target] : links) {
        fs::create_symlink(target, W.Source / "L" / name);
        names.insert(name);
    }
    ASSERT_TRUE(W.Plan({"L"})) << W.Error;
    ASSERT_TRUE(W.Make()) << W.Error;

    EXPECT_EQ(Targets(W.Xorriso("lsdl"), names), links) << "xorriso";
    std::string bsdtar;
    if (RunCommand("bsdtar -tvf '" + W.Image.string() + "'", &bsdtar))
        EXPECT_EQ(Targets(bsdtar, names), links) << "bsdtar";
    else
        ADD_FAILURE() << "bsdtar is not installed (tools/install-deps.sh)";
    // isoinfo drops a slash at the end, as it does on mkisofs' images.
    auto isoinfo = Targets(W.Isoinfo("-R -l"), names);
    for (const char *name : {"double", "inner", "up", "long"})
        EXPECT_EQ(isoinfo[name], links.at(name)) << "isoinfo, " << name;
}

TEST_F(WriterTest, HardLinksShareOneExtentAndCountTheirNames) {
    WriteSourceTree(W.Source, {{"H/a.bin", 5000}, {"H/single.txt", 7}});
    fs::create_directories(W.Source / "H/sub");
    fs::create_hard_link(W.Source / "H/a.bin", W.Source / "H/sub/b.bin");
    fs::create_hard_link(W.Source / "H/a.bin", W.Source / "H/c.bin");
    TIsoOptions options;
    options.Udf = true;
    ASSERT_TRUE(W.Plan({"H"}, options)) << W.Error;
    ASSERT_TRUE(W.Make()) << W.Error;
    EXPECT_EQ(W.Layout.Files.size(), 2u) << "one extent for the three names";

    // Rock Ridge: the three names at one sector, each with 3 links.
    const std::string rr = W.Isoinfo("-R -l");
    std::set<std::string> sectors;
    for (const char *name : {"a.bin", "b.bin", "c.bin"}) {
        const size_t at = rr.find("]  " + std::string(name) + " ");
        ASSERT_NE(at, std::string::npos) << name << "\n" << rr;
        const std::string line = rr.substr(rr.rfind('\n', at) + 1, at - rr.rfind('\n', at));
        EXPECT_EQ(line.substr(10, 4), "   3") << line;
        sectors.insert(line.substr(line.find('[')));
    }
    EXPECT_EQ(sectors.size(), 1u) << rr;
    EXPECT_NE(rr.find("   1    0    0               7 "), std::string::npos) << rr;

    // Every name reads the file's bytes, through Rock Ridge and through UDF.
    const fs::path out = W.Image.parent_path() / "out";
    Shell("xorriso -osirrox on -indev '" + W.Image.string() + "' -extract /H '" + out.string() +
          "' 2>/dev/null");
    for (const char *name : {"a.bin", "sub/b.bin", "c.bin"})
        EXPECT_EQ(ReadAll(out / name), ReadAll(W.Source / "H/a.bin")) << name;
    // UDF: the three names lead to one file entry that counts them.
    TUdfReader reader(W.Image, 0);
    ASSERT_TRUE(reader.Mount(256));
    const TUdfFile root = reader.File(reader.Root);
    const TUdfFile h = reader.File(root.Children.at(UdfCs0(u"H")));
    const TUdfFile sub = reader.File(h.Children.at(UdfCs0(u"sub")));
    const uint32_t entry = h.Children.at(UdfCs0(u"a.bin"));
    EXPECT_EQ(h.Children.at(UdfCs0(u"c.bin")), entry);
    EXPECT_EQ(sub.Children.at(UdfCs0(u"b.bin")), entry);
    EXPECT_EQ(reader.File(entry).Links, 3);
    EXPECT_EQ(reader.File(h.Children.at(UdfCs0(u"single.txt"))).Links, 1);
    std::string udf;
    if (RunCommand("7zz e -tudf -so '" + W.Image.string() + "' H/sub/b.bin", &udf))
        EXPECT_EQ(udf, ReadAll(W.Source / "H/a.bin"));
    else
        ADD_FAILURE() << "7zz is not installed or read no UDF (tools/install-deps.sh)";
}

// The SUSP entry tags in the record of the named file in the directory at `extent`.
std::vector<std::string> RecordTags(const std::string &image, uint32_t extent,
                                    const std::string &id) {
    const auto *sector = reinterpret_cast<const uint8_t *>(image.data()) + size_t(extent) * 2048;
    TDirectoryRecord r;
    for (size_t pos = 0; DecodeDirectoryRecord(sector, pos, &r); pos += r.Length) {
        if (std::string(reinterpret_cast<const char *>(r.Identifier), r.IdentifierLength) != id)
            continue;
        std::vector<std::string> tags;
        size_t at = 33 + r.IdentifierLength + (r.IdentifierLength + 1) % 2;
        while (at + 4 <= r.Length && sector[pos + at + 2] >= 4) {
            tags.emplace_back(reinterpret_cast<const char *>(sector + pos + at), 2);
            at += sector[pos + at + 2];
        }
        return tags;
    }
    return {};
}

// A name or target too long for the record with the rest of its entries keeps there what
// fits, and continues outside it.
TEST_F(WriterTest, NamesAndTargetsFillTheRecordBeforeTheyContinue) {
    const std::string name(170, 'n');
    std::string target;
    for (int i = 0; i < 9; ++i)
        target += "component" + std::to_string(i) + "/";
    target += std::string(90, 't');
    WriteSourceTree(W.Source, {{"D/" + name, 1}});
    fs::create_symlink(target, W.Source / "D/link");
    ASSERT_TRUE(W.Plan({"D"})) << W.Error;
    ASSERT_TRUE(W.Make()) << W.Error;
    const std::string image = ReadAll(W.Image);
    const TIsoDir &dir = W.Layout.Dirs.at(1);
    for (const TIsoEntry &e : dir.Entries) {
        const auto tags = RecordTags(image, dir.Extent, e.Id);
        const std::string expected = e.Node->Kind == TFsKind::Symlink ? "SL" : "NM";
        EXPECT_NE(std::find(tags.begin(), tags.end(), expected), tags.end()) << e.Id;
        EXPECT_EQ(tags.back(), "CE") << e.Id;
    }
    const std::string lsdl = W.Xorriso("lsdl");
    EXPECT_NE(lsdl.find("'/D/" + name + "'"), std::string::npos) << lsdl;
    EXPECT_NE(lsdl.find("'/D/link' -> '" + target + "'"), std::string::npos) << lsdl;
    std::string bsdtar;
    ASSERT_TRUE(RunCommand("bsdtar -tvf '" + W.Image.string() + "'", &bsdtar));
    EXPECT_NE(bsdtar.find("D/link -> " + target + "\n"), std::string::npos) << bsdtar;
    EXPECT_NE(bsdtar.find("D/" + name + "\n"), std::string::npos) << bsdtar;
}

class WriterKernelRockRidge : public WriterTest {};

// Debian's kernel under QEMU mounts the image and finds what the host has: a folder nine levels
// deep, link targets with every slash, hard links with their count, times at the Unix epoch.
// (Its Rock Ridge reader takes no long TF form: times past 2155 are left out here.)
TEST_F(WriterKernelRockRidge, TheKernelReadsWhatTheHostHas) {
    std::string out;
    if (!RunCommand("command -v qemu-system-x86_64 && ls /boot/vmlinuz-*", &out))
        GTEST_SKIP() << "QEMU or Debian's kernel is not installed";
    WriteSourceTree(W.Source, {{"d1/d2/d3/d4/d5/d6/d7/d8/d9/deep.txt", 300},
                               {"H/a.bin", 5000},
                               {"T/before.txt", 1, -1},
                               {"T/epoch.txt", 2}});
    fs::last_write_time(W.Source / "T/epoch.txt",
                        std::chrono::file_clock::from_sys(std::chrono::sys_seconds{}));
    fs::create_directories(W.Source / "H/sub");
    fs::create_hard_link(W.Source / "H/a.bin", W.Source / "H/sub/b.bin");
    fs::create_directories(W.Source / "L");
    int links = 0;
    for (const char *target : {"//x", "a//b", "/a//b/", "/", "a/", "../x/./y"})
        fs::create_symlink(target, W.Source / "L" / ("to" + std::to_string(++links)));
    ASSERT_TRUE(W.PlanSource()) << W.Error;
    ASSERT_TRUE(W.Make()) << W.Error;

    // Every entry but the folders, the same way on both sides.
    const std::string list =
        "find . ! -type d | LC_ALL=C sort | while read f; do if [ -L \"$f\" ]; then "
        "echo \"$f -> $(readlink \"$f\")\"; else echo \"$f $(stat -c %h:%Y \"$f\") "
        "$(md5sum < \"$f\" | cut -c1-32)\"; fi; done";
    const std::string want = Shell("cd '" + W.Source.string() + "' && " + list);
    const std::string guest = "mkdir -p /mnt/i && mount -t iso9660 -o ro /dev/sr0 /mnt/i && "
                              "cd /mnt/i && echo @@@ && " +
                              list;
    const std::string command = "python3 '" PLIVANTO_SOURCE_DIR
                                "/tests/kernel/qemu-run.py' --timeout 900 --drive 'virtio-scsi:" +
                                W.Image.string() + "' --module isofs -- sh -c '" + guest + "' 2>&1";
    const bool ran = RunCommand(command, &out);
    if (out.find("skipped: ") != std::string::npos)
        GTEST_SKIP() << out;
    ASSERT_TRUE(ran) << out;
    const size_t start = out.find("@@@\n");
    ASSERT_NE(start, std::string::npos) << out;
    const std::string got = out.substr(start + 4, want.size());
    EXPECT_EQ(got, want);
    EXPECT_NE(want.find("./H/sub/b.bin 2:"), std::string::npos) << want;
}

} // namespace
#endif
