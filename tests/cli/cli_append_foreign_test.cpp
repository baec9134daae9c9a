// plivanto-cli burn-files --append to discs that another program wrote, and to our own named
// discs: the new session carries every earlier entry as the disc recorded it (Rock Ridge
// names, types, modes and link targets, relocated deep folders back in place, Joliet or ISO
// 9660 names on discs without Rock Ridge) and keeps the disc's name. xorriso reads the image
// as the other program made it and the disc's last session after the append.
#include "cli_runner.h"
#include "iso_maker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct TForeignDisc {
    const char *Name;
    TIsoTool Tool; // unless Ours: plivanto-cli mkiso made it
    bool Ours;
    const char *Options;
    const char *Medium;
    bool RockRidge; // modes are compared
    bool Deep;      // the source holds a folder nine levels deep
};

void PrintTo(const TForeignDisc &d, std::ostream *os) { *os << d.Name; }

const std::string LongName(100, 'n');

// Symbolic links, modes, case twins and a long name; with `deep` a folder nine levels down.
void WriteForeignSource(const fs::path &root, bool deep) {
    std::vector<TSourceFile> files = {{"Case.txt", 3000},       {"case.txt", 5},
                                      {"run.sh", 70},           {"shared.dat", 9},
                                      {"docs/notes.txt", 2049}, {LongName + ".txt", 11},
                                      {"docs/Sub/empty.txt", 0}};
    if (deep)
        files.push_back({"d1/d2/d3/d4/d5/d6/d7/d8/d9/leaf.txt", 4});
    WriteSourceTree(root, files);
    fs::permissions(root / "run.sh", fs::perms(0750));
    fs::permissions(root / "shared.dat", fs::perms(0604));
    fs::permissions(root / "docs", fs::perms(0750));
    fs::create_symlink("Case.txt", root / "link");
    fs::create_symlink("../elsewhere/x", root / "docs/dangling");
    fs::create_symlink("/usr/share/doc", root / "absolute");
}

std::string Octal(fs::perms p) {
    std::ostringstream out;
    out << std::oct << (unsigned(p) & 07777);
    return out.str();
}

// Every entry below the root: its type, link target or bytes, and its mode when asked. The
// relocation folders of the writers are left out.
std::map<std::string, std::string> Entries(const fs::path &root, bool modes) {
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string path = it->path().lexically_relative(root).generic_string();
        const std::string top = path.substr(0, path.find('/'));
        if (top == "rr_moved" || top == "RR_MOVED" || top == ".rr_moved")
            continue;
        const fs::file_status st = it->symlink_status();
        std::string what;
        if (fs::is_symlink(st))
            what = "link to " + fs::read_symlink(it->path()).string();
        else if (fs::is_directory(st))
            what = "folder";
        else
            what = "file of " + std::to_string(fs::file_size(it->path())) + " bytes, hash " +
                   std::to_string(std::hash<std::string>{}(ReadAll(it->path())));
        if (modes && !fs::is_symlink(st))
            what += ", mode " + Octal(st.permissions());
        entries[path] = what;
    }
    return entries;
}

// xorriso's copy of the session that starts at the sector (its folders made writable, so that
// the test can remove them); its volume identifier.
std::string Extract(const fs::path &image, uint32_t session, const fs::path &into) {
    std::string out;
    const std::string load = session == 0 ? "" : " -load sbsector " + std::to_string(session);
    RunCommand("(xorriso -osirrox on" + load + " -indev " + Quote(image.string()) + " -extract / " +
                   Quote(into.string()) + " 2>&1; find " + Quote(into.string()) +
                   " -type d -exec chmod u+rwx {} +)",
               &out);
    const std::string mark = "Volume id    : '";
    const size_t at = out.find(mark);
    return at == std::string::npos
               ? "?"
               : out.substr(at + mark.size(), out.find('\'', at + mark.size()) - at - mark.size());
}

// The last session's first sector as `info` tells it.
uint32_t LastSessionStart(const std::string &info) {
    uint32_t start = 0;
    std::istringstream in(info);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("session ", 0) == 0 && line.find(": start ") != std::string::npos)
            start = uint32_t(std::stoul(line.substr(line.find(": start ") + 8)));
    return start;
}

class CliAppendForeign : public CliTest, public ::testing::WithParamInterface<TForeignDisc> {
  protected:
    TCliResult Run(const std::string &args) {
        return RunCli("--drive " + Quote(Disc(GetParam().Medium)) + " " + args, Dir);
    }
};

TEST_P(CliAppendForeign, EveryEarlierEntryComesBackAsTheDiscRecordedIt) {
    const TForeignDisc &d = GetParam();
    if (!HaveTool(d.Tool) || !HaveTool(TIsoTool::Xorriso))
        GTEST_SKIP() << "needs " << ToolName(d.Tool) << " and xorriso";
    WriteForeignSource(Dir / "src", d.Deep);
    WriteSourceTree(Dir / "new", {{"added.txt", 6}});
    const fs::path image = Dir / "foreign.iso";
    std::string error;
    if (d.Ours)
        ASSERT_EQ(RunCli(std::string("mkiso ") + d.Options + " --volume-id 'Foreign Disc 7' " +
                             Quote(image.string()) + " " + Quote((Dir / "src").string()),
                         Dir)
                      .Exit,
                  0);
    else
        ASSERT_TRUE(MakeIso(d.Tool, std::string(d.Options) + " -V 'Foreign Disc 7'", Dir / "src",
                            image, &error))
            << error;
    ASSERT_EQ(Run("burn " + Quote(image.string())).Exit, 0);

    const TCliResult r = Run("burn-files --append " + Quote((Dir / "new/added.txt").string()));
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;

    Extract(image, 0, Dir / "before");
    const uint32_t last = LastSessionStart(Run("info").Out);
    ASSERT_GT(last, 0u);
    // The disc's name, in the characters that a primary descriptor holds.
    EXPECT_EQ(Extract(Dir / "disc.img", last, Dir / "after"), "FOREIGN_DISC_7");
    std::map<std::string, std::string> after = Entries(Dir / "after", d.RockRidge);
    EXPECT_EQ(after.erase("added.txt"), 1u);
    const std::map<std::string, std::string> before = Entries(Dir / "before", d.RockRidge);
    EXPECT_EQ(after, before);
    if (d.RockRidge) {
        const auto link = std::find_if(before.begin(), before.end(), [](const auto &e) {
            return e.first.ends_with("docs/dangling");
        });
        ASSERT_NE(link, before.end());
        EXPECT_EQ(link->second, "link to ../elsewhere/x");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliAppendForeign,
    ::testing::Values(
        TForeignDisc{"GenisoimageRockRidge", TIsoTool::Genisoimage, false, "-R", "cd-r", true,
                     true},
        TForeignDisc{"GenisoimageRockRidgeJoliet", TIsoTool::Genisoimage, false, "-R -J", "dvd+r",
                     true, true},
        TForeignDisc{"GenisoimageJoliet", TIsoTool::Genisoimage, false, "-J", "cd-r", false, false},
        TForeignDisc{"GenisoimagePlain", TIsoTool::Genisoimage, false, "", "dvd+r", false, false},
        // Our own relocation of deep folders, read without Joliet to fall back on.
        TForeignDisc{"OursWithoutJoliet", TIsoTool::Xorriso, true, "--no-joliet", "cd-r", true,
                     true},
        TForeignDisc{"XorrisoDeep", TIsoTool::Xorriso, false, "-R -J", "cd-r", true, true}),
    [](const auto &p) { return std::string(p.param.Name); });

// Each entry below the folder as the shell sees it: "./PATH link TARGET", "./PATH folder
// MODE" or "./PATH file MODE MD5", in byte order, the writers' relocation folders left out. It
// runs under busybox in the guest as under the host's tools, in no single quotes.
const std::string EntriesScript =
    "cd \"$0\" && find . ! -path \"./rr_moved*\" ! -path \"./RR_MOVED*\" | LC_ALL=C sort | "
    "while read -r f; do if [ \"$f\" = . ]; then continue; "
    "elif [ -L \"$f\" ]; then echo \"$f link $(readlink \"$f\")\"; "
    "elif [ -d \"$f\" ]; then echo \"$f folder $(stat -c %a \"$f\")\"; "
    "else echo \"$f file $(stat -c %a \"$f\") $(md5sum < \"$f\" | cut -c1-32)\"; fi; done";

// The kernel mounts the appended session of a genisoimage -R disc (the last one, which a disc
// file in an emulated drive does not announce: sbsector names it) and finds every earlier entry
// as the source had it: name, type, mode, link target and bytes.
class CliAppendKernel : public CliTest {};

TEST_F(CliAppendKernel, TheKernelMountsTheAppendedSessionWithEveryEarlierEntry) {
    std::string out;
    if (!HaveTool(TIsoTool::Genisoimage) ||
        !RunCommand("command -v qemu-system-x86_64 && ls /boot/vmlinuz-*", &out))
        GTEST_SKIP() << "needs genisoimage, QEMU and Debian's kernel";
    WriteForeignSource(Dir / "src", true);
    WriteSourceTree(Dir / "new", {{"added.txt", 6}});
    std::string error;
    ASSERT_TRUE(MakeIso(TIsoTool::Genisoimage, "-R", Dir / "src", Dir / "foreign.iso", &error))
        << error;
    const std::string drive = "--drive " + Quote(Disc("cd-r")) + " ";
    ASSERT_EQ(RunCli(drive + "burn " + Quote((Dir / "foreign.iso").string()), Dir).Exit, 0);
    ASSERT_EQ(
        RunCli(drive + "burn-files --append " + Quote((Dir / "new/added.txt").string()), Dir).Exit,
        0);
    const uint32_t last = LastSessionStart(RunCli(drive + "info", Dir).Out);
    ASSERT_GT(last, 0u);

    std::string want;
    ASSERT_TRUE(
        RunCommand("sh -c " + Quote(EntriesScript) + " " + Quote((Dir / "src").string()), &want));
    ASSERT_NE(want.find("./docs/dangling link ../elsewhere/x"), std::string::npos) << want;
    const std::string guest =
        "mkdir -p /mnt/disc && mount -t iso9660 -o ro,sbsector=" + std::to_string(last) +
        " /dev/sr0 /mnt/disc && echo @@@ && sh -c " + Quote(EntriesScript) + " /mnt/disc";
    const std::string command = "python3 '" PLIVANTO_SOURCE_DIR
                                "/tests/kernel/qemu-run.py' --timeout 900 --drive 'virtio-scsi:" +
                                (Dir / "disc.img").string() + "' -- sh -c " + Quote(guest) +
                                " 2>&1";
    const bool ran = RunCommand(command, &out);
    if (out.find("skipped: ") != std::string::npos)
        GTEST_SKIP() << out;
    ASSERT_TRUE(ran) << out;
    const size_t mounted = out.find("@@@\n");
    ASSERT_NE(mounted, std::string::npos) << out;
    std::string got = out.substr(mounted + 4);
    const size_t added = got.find("./added.txt file ");
    ASSERT_NE(added, std::string::npos) << got;
    got.erase(added, got.find('\n', added) + 1 - added);
    EXPECT_EQ(got, want);
}

// Our own disc named with --volume-id: an append keeps the name in the primary descriptor (all
// of it) and the Joliet one (its first sixteen characters as typed), unless it names the disc
// anew.
class CliAppendVolumeId : public CliTest {
  protected:
    TCliResult Run(const std::string &args) {
        return RunCli("--drive " + Quote(Disc("dvd+r")) + " " + args, Dir);
    }
    // The primary identifier as isoinfo reads it, and the Joliet one from the disc file.
    std::pair<std::string, std::u16string> Names(uint32_t session) {
        std::string out;
        RunCommand("isoinfo -d -T " + std::to_string(session) + " -i " +
                       Quote((Dir / "disc.img").string()),
                   &out);
        const size_t at = out.find("Volume id: ");
        const std::string primary =
            at == std::string::npos ? "?" : out.substr(at + 11, out.find('\n', at) - at - 11);
        const std::string disc = ReadAll(Dir / "disc.img");
        std::u16string joliet = u"?";
        for (uint32_t s = session + 16; s < session + 32 && (s + 1) * 2048 <= disc.size(); ++s) {
            const char *d = disc.data() + size_t(s) * 2048;
            if (d[0] != 2 || std::string(d + 1, 5) != "CD001")
                continue;
            joliet.clear();
            for (int i = 40; i < 72; i += 2)
                joliet += char16_t(uint8_t(d[i]) << 8 | uint8_t(d[i + 1]));
            joliet.erase(joliet.find_last_not_of(u' ') + 1);
        }
        return {primary, joliet};
    }
};

TEST_F(CliAppendVolumeId, AnAppendKeepsTheDiscsNameUnlessGivenOne) {
    std::string tool;
    if (!RunCommand("command -v isoinfo", &tool))
        GTEST_SKIP() << "needs isoinfo";
    WriteSourceTree(Dir / "src", {{"a.txt", 3}, {"b.txt", 4}, {"c.txt", 5}});
    ASSERT_EQ(Run("burn-files --volume-id 'My Photos From Summer 2024' " +
                  Quote((Dir / "src/a.txt").string()))
                  .Exit,
              0);
    const auto first = Names(0);
    EXPECT_EQ(first, std::make_pair(std::string("MY_PHOTOS_FROM_SUMMER_2024"),
                                    std::u16string(u"My Photos From S")));

    ASSERT_EQ(Run("burn-files --append " + Quote((Dir / "src/b.txt").string())).Exit, 0);
    EXPECT_EQ(Names(LastSessionStart(Run("info").Out)), first);

    ASSERT_EQ(
        Run("burn-files --append --volume-id Later " + Quote((Dir / "src/c.txt").string())).Exit,
        0);
    EXPECT_EQ(Names(LastSessionStart(Run("info").Out)).second, u"Later");
}

} // namespace
