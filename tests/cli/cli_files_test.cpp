// plivanto-cli burn-files and mkiso: data discs from folders, read back by tools no one here
// wrote and by our own listing, and the paths and files it refuses or loses on the way.
#include "boot_image.h"
#include "cli_runner.h"
#include "iso_maker.h"
#include "qemu_boot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class CliFiles : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        if (!HaveTool(TIsoTool::Genisoimage))
            GTEST_SKIP() << "isoinfo is not installed (tools/install-deps.sh)";
        WriteSourceTree(Dir / "A", {{"docs/notes.txt", 70000}, {"b.bin", 5000}, {"empty", 0}});
    }

    // A file of the image as isoinfo extracts it by its Rock Ridge name.
    std::string Extract(const fs::path &image, const std::string &path) {
        std::string out;
        EXPECT_TRUE(
            RunCommand("isoinfo -R -i " + Quote(image.string()) + " -x " + Quote(path), &out));
        return out;
    }

    std::string Source(const std::string &path) { return ReadAll(Dir / "A" / path); }
};

TEST_F(CliFiles, MkisoWritesAnImageThatOtherToolsRead) {
    const fs::path image = Dir / "out.iso";
    auto r = RunCli("mkiso --volume-id HOLIDAY " + Quote(image.string()) + " " +
                        Quote((Dir / "A").string()) +
                        " extra/b.bin=" + Quote((Dir / "A/b.bin").string()),
                    Dir);
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("PREPARING"), std::string::npos) << r.Out;
    std::string out;
    ASSERT_TRUE(RunCommand("isoinfo -d -i " + Quote(image.string()), &out));
    EXPECT_NE(out.find("Volume id: HOLIDAY"), std::string::npos) << out;
    EXPECT_EQ(Extract(image, "/A/docs/notes.txt"), Source("docs/notes.txt"));
    EXPECT_EQ(Extract(image, "/extra/b.bin"), Source("b.bin"));
    EXPECT_EQ(Extract(image, "/A/empty"), "");
}

// Paths beyond ASCII, UTF-8 or not, are the host's bytes: they are found, and Rock Ridge keeps
// them, as the argument and as the place DEST names.
TEST_F(CliFiles, PathsBeyondAsciiAreTakenAsTheHostHasThem) {
    const std::string utf8 = "Gr\xc3\xbc\xc3\x9f"
                             "e",
                      latin1 = "caf\xe9";
    WriteSourceTree(Dir / utf8, {{"x.txt", 3}});
    WriteSourceTree(Dir, {{latin1, 5}});
    const fs::path image = Dir / "names.iso";
    auto r = RunCli("mkiso " + Quote(image.string()) + " " + Quote((Dir / utf8).string()) + " " +
                        Quote((Dir / latin1).string()) + " " +
                        Quote("n\xe4me/" + utf8 + "=" + (Dir / latin1).string()),
                    Dir);
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_EQ(Extract(image, "/" + utf8 + "/x.txt"), ReadAll(Dir / utf8 / "x.txt"));
    EXPECT_EQ(Extract(image, "/" + latin1), ReadAll(Dir / latin1));
    EXPECT_EQ(Extract(image, "/n\xe4me/" + utf8), ReadAll(Dir / latin1));
}

// A volume name beyond ASCII is read in the user's locale and named so in every hierarchy.
TEST_F(CliFiles, AVolumeNameBeyondAsciiIsReadInTheUsersLocale) {
    const fs::path image = Dir / "named.iso";
    auto r = RunCli("mkiso --udf --volume-id " + Quote("Fotos \xc3\x9cn\xc3\xaf") + " " +
                        Quote(image.string()) + " " + Quote((Dir / "A").string()),
                    Dir, "LC_ALL=C.UTF-8");
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    std::string out;
    ASSERT_TRUE(RunCommand("isoinfo -d -i " + Quote(image.string()), &out));
    EXPECT_NE(out.find("Volume id: FOTOS__N_\n"), std::string::npos) << out;
    if (RunCommand("LC_ALL=C.UTF-8 udfinfo " + Quote(image.string()), &out)) {
        EXPECT_NE(out.find("label=Fotos \xc3\x9cn\xc3\xaf\n"), std::string::npos) << out;
    }
}

// Every file-system option at once: each reader finds its own tree over the same files.
TEST_F(CliFiles, TheFileSystemOptionsEachAddTheirTree) {
    WriteSourceTree(Dir / "boot", {{"boot.img", 2048}});
    WriteSourceTree(Dir / "A", {{"A Name Longer Than Eight.text", 100}});
    const fs::path image = Dir / "all.iso";
    auto r = RunCli("mkiso --volume-id ALL --udf --iso9660-1999 --boot " +
                        Quote((Dir / "boot/boot.img").string()) + " --boot-info-table " +
                        Quote(image.string()) + " " + Quote((Dir / "A").string()),
                    Dir);
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    std::string joliet, info, udf;
    ASSERT_TRUE(RunCommand("isoinfo -J -f -i " + Quote(image.string()), &joliet));
    EXPECT_NE(joliet.find("/A/A Name Longer Than Eight.text"), std::string::npos) << joliet;
    ASSERT_TRUE(RunCommand("isoinfo -d -i " + Quote(image.string()), &info));
    EXPECT_NE(info.find("El Torito"), std::string::npos) << info;
    ASSERT_TRUE(RunCommand("udfinfo " + Quote(image.string()) + " 2>/dev/null", &udf)) << udf;
    EXPECT_NE(udf.find("label=ALL"), std::string::npos) << udf;
    EXPECT_EQ(Extract(image, "/A/docs/notes.txt"), Source("docs/notes.txt"));
}

// A boot image the boot catalog cannot describe is refused before anything is made.
TEST_F(CliFiles, ABootImageOfAnotherSizeIsRefused) {
    WriteSourceTree(Dir / "boot", {{"boot.img", 3000}});
    const fs::path image = Dir / "out.iso";
    auto r = RunCli("mkiso --boot " + Quote((Dir / "boot/boot.img").string()) + " " +
                        Quote(image.string()) + " " + Quote((Dir / "A").string()),
                    Dir);
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Err.find("a boot image is a file of 2048 bytes"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(image));
}

TEST_F(CliFiles, BurnFilesWritesAndReadsBackTheDisc) {
    auto r = RunCli("--trace --drive " + Quote(Disc("dvd+r")) + " burn-files --verify " +
                        Quote((Dir / "A").string()),
                    Dir);
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("Writing files to disc ..."), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("Verifying done, all files okay."), std::string::npos) << r.Out;
    EXPECT_NE(r.Err.find("scsi: READ(10)"), std::string::npos);
    const fs::path disc = Dir / "disc.img";
    EXPECT_EQ(Extract(disc, "/A/docs/notes.txt"), Source("docs/notes.txt"));
    auto ls = RunCli("--drive " + Quote(Disc("dvd+r")) + " ls --path " + Quote("\\A\\docs"), Dir);
    std::string listed = ls.Out;
    std::transform(listed.begin(), listed.end(), listed.begin(), ::tolower);
    EXPECT_NE(listed.find("notes.txt"), std::string::npos) << ls.Out << ls.Err;
}

// What cannot go on the disc is refused before the drive sees a WRITE, in words that name it.
TEST_F(CliFiles, WhatCannotGoOnTheDiscIsRefusedBeforeAnyWrite) {
    struct TCase {
        const char *Name; // made in the folder C by the case
        const char *Error;
    };
    const TCase cases[] = {
        {"no such file", "no such file"},
        {"fifo", "not a file, folder or symbolic link"},
        {"tab\tname", "no name on the disc can hold it"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Dir / "C");
        fs::create_directories(Dir / "C");
        const fs::path path = Dir / "C" / c.Name;
        if (std::string(c.Name) == "fifo")
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        else if (std::string(c.Name) != "no such file")
            WriteSourceTree(Dir / "C", {{c.Name, 10}});
        const std::string argument =
            std::string(c.Name) == "no such file" ? path.string() : (Dir / "C").string();
        auto r = RunCli("--trace --drive " + Quote(Disc("dvd+r")) + " burn-files " +
                            Quote((Dir / "A").string()) + " " + Quote(argument),
                        Dir);
        EXPECT_EQ(r.Exit, 1);
        EXPECT_NE(r.Err.find(c.Error), std::string::npos) << r.Err;
        EXPECT_EQ(r.Err.find("scsi: WRITE(10)"), std::string::npos) << r.Err;
    }
}

// A file its user may not read is refused before any write, naming it. As root, who reads
// every file, plivanto-cli runs as the user nobody.
TEST_F(CliFiles, AnUnreadableFileIsRefusedBeforeAnyWrite) {
    WriteSourceTree(Dir / "C", {{"open.txt", 10}, {"secret.txt", 10}});
    fs::permissions(Dir / "C/secret.txt", fs::perms::none);
    std::string setup, found;
    if (geteuid() == 0) {
        if (!RunCommand("command -v setpriv", &found))
            GTEST_SKIP() << "setpriv (util-linux) is needed to run as another user than root";
        setup = "setpriv --reuid=nobody --regid=nogroup --clear-groups";
        fs::permissions(Dir, fs::perms::all); // where nobody keeps the disc file
    }
    auto r = RunCli("--trace --drive " + Quote(Disc("dvd+r")) + " burn-files " +
                        Quote((Dir / "C").string()),
                    Dir, "", setup);
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    EXPECT_NE(r.Err.find((Dir / "C/secret.txt").string() + ": Permission denied"),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(r.Err.find("scsi: WRITE(10)"), std::string::npos) << r.Err;
}

// The free space is checked against the data disc's real size, metadata included.
TEST_F(CliFiles, FilesLargerThanTheDiscAreRefusedBeforeAnyWrite) {
    fs::create_directories(Dir / "big");
    std::ofstream(Dir / "big/sparse.bin").close();
    fs::resize_file(Dir / "big/sparse.bin", uint64_t(800) << 20); // sparse: no disk used
    auto r = RunCli("--trace --drive " + Quote(Disc("cd-r")) + " burn-files " +
                        Quote((Dir / "big").string()),
                    Dir);
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Err.find("does not fit"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("scsi: WRITE(10)"), std::string::npos) << r.Err;
}

// A file cut short while the burn runs fails the burn, naming the file; never a success.
TEST_F(CliFiles, AFileThatShrinksDuringTheBurnFailsIt) {
    WriteSourceTree(Dir / "B", {{"a-first.bin", 24 << 20}, {"z-last.bin", 4 << 20}});
    TBackgroundCli cli({"--trace", "--drive", Disc("dvd+r"), "burn-files", "--speed", "1x",
                        "--cache", "2", (Dir / "B").string()},
                       Dir);
    ASSERT_TRUE(cli.Spawned);
    ASSERT_TRUE(cli.WaitForError("scsi: WRITE(10)")) << ReadAll(Dir / "bg-stderr.txt");
    fs::resize_file(Dir / "B/z-last.bin", 100);
    auto r = cli.Wait();
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    EXPECT_NE(r.Err.find("Write done with error"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("z-last.bin"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out.find("Write done."), std::string::npos) << r.Out;
}

TEST_F(CliFiles, AnImageThatCannotBeWrittenIsNotLeftBehind) {
    const fs::path image = Dir / "missing-dir" / "out.iso";
    auto r = RunCli("mkiso " + Quote(image.string()) + " " + Quote((Dir / "A").string()), Dir);
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Err.find("cannot be created"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(image));
}

} // namespace

namespace {
class CliFilesBoot : public CliTest {};

// The disc burned with --boot starts a PC: QEMU's firmware loads our boot image from the disc
// file, and the image says so on the serial port.
TEST_F(CliFilesBoot, TheBurnedDiscBootsInQemu) {
    if (!HaveQemu() || !HaveBootAssembler())
        GTEST_SKIP() << "qemu-system-x86_64, as or objcopy is missing (tools/install-deps.sh)";
    std::string error, serial;
    const fs::path boot = Dir / "boot.img";
    ASSERT_TRUE(MakeSerialBootImage(boot, "Plivanto boot ok", TBootImageKind::NoEmulation, &error,
                                    2048 - 512))
        << error;
    WriteSourceTree(Dir / "A", {{"readme.txt", 100}});
    auto r = RunCli("--drive " + Quote(Disc("dvd+r")) + " burn-files --boot " +
                        Quote(boot.string()) + " --boot-info-table " + Quote((Dir / "A").string()),
                    Dir);
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_TRUE(BootCdUntilSerial(Dir / "disc.img", "Plivanto boot ok", 60, &serial, &error))
        << serial << error;
}
} // namespace
