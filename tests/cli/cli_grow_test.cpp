// plivanto-cli burn-files --append on rewritable discs: the one session grows in place. The
// new files go behind the disc's data, and its volume descriptors at sector 16 are written
// last, so that a growth cut short leaves the former files as they were.
#include "add_files_fixture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

constexpr size_t SectorBytes = 2048;

// The first sector at which the disc no longer holds `before`, leaving out [skipFirst, skipEnd).
size_t FirstChangedSector(const std::string &before, const std::string &disc, size_t skipFirst,
                          size_t skipEnd) {
    for (size_t s = 0; s * SectorBytes < before.size(); ++s) {
        if (s >= skipFirst && s < skipEnd)
            continue;
        const size_t at = s * SectorBytes, n = std::min(SectorBytes, before.size() - at);
        if (disc.size() < at + n || disc.compare(at, n, before, at, n) != 0)
            return s;
    }
    return SIZE_MAX;
}

class CliGrow : public CliAddFiles {};

TEST_P(CliGrow, TheSessionGrowsInPlaceAndKeepsTheFormerFiles) {
    const TCliResult r = BurnAThenAddB();
    ASSERT_EQ(r.Exit, 0);
    // The descriptors go last, once the drive has recorded all that they point to.
    const size_t head = r.Err.find("scsi: WRITE(10) 2a 00 00 00 00 10 ");
    ASSERT_NE(head, std::string::npos) << r.Err;
    const size_t lastData = r.Err.rfind("scsi: WRITE(10)", head - 1);
    ASSERT_NE(lastData, std::string::npos) << r.Err;
    EXPECT_LT(r.Err.find("scsi: SYNCHRONIZE CACHE", lastData), head) << r.Err;
    EXPECT_EQ(r.Err.find("scsi: WRITE(10)", head + 1), std::string::npos) << r.Err;

    ExpectBothListed();
    EXPECT_GT(std::stoul(ListedSectors(Run("ls").Out).at("\\B\\two.txt")),
              First.size() / SectorBytes)
        << "the new files lie behind the former data";
    // Of all the former data only the descriptors changed (primary, Joliet, terminator): the
    // rest of a packet they share was written back as it was.
    EXPECT_EQ(FirstChangedSector(First, ReadAll(Dir / "disc.img"), 16, 19), SIZE_MAX);
    EXPECT_NE(Run("info").Out.find("\nsessions: 1\n"), std::string::npos);

    std::string listing;
    if (HaveTool(TIsoTool::Genisoimage) &&
        RunCommand("isoinfo -R -f -i " + Quote((Dir / "disc.img").string()), &listing)) {
        for (const char *path : {"/A/keep.txt\n", "/A/one.txt\n", "/B/two.txt\n"})
            EXPECT_NE(listing.find(path), std::string::npos) << path << listing;
    }
}

// A folder nine levels deep is relocated in the grown session as in a first one, whether it
// is added or already on the disc; xorriso follows the relocation, isoinfo lists it.
TEST_P(CliGrow, DeepFoldersGrowInPlace) {
    const std::string deep = "d1/d2/d3/d4/d5/d6/d7/d8/d9/deep.txt";
    WriteSourceTree(Dir / "Deep", {{deep, 300}});
    for (const bool deepFirst : {false, true}) {
        SCOPED_TRACE(deepFirst ? "the deep folder on the disc" : "the deep folder added");
        std::filesystem::remove(Dir / "disc.img");
        const std::string first = deepFirst ? "Deep" : "A", then = deepFirst ? "A" : "Deep";
        ASSERT_EQ(Run("burn-files " + Path(first)).Exit, 0);
        const TCliResult r = Run("burn-files --append --verify " + Path(then));
        ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
        EXPECT_NE(r.Out.find("Verifying done, all files okay."), std::string::npos) << r.Out;

        std::string listing;
        ASSERT_TRUE(RunCommand(
            "xorriso -indev " + Quote((Dir / "disc.img").string()) + " -find / -type f", &listing));
        for (const std::string &file : {std::string("/A/keep.txt"), "/Deep/" + deep})
            EXPECT_NE(listing.find("'" + file + "'"), std::string::npos) << file << listing;
        if (HaveTool(TIsoTool::Genisoimage) &&
            RunCommand("isoinfo -R -f -i " + Quote((Dir / "disc.img").string()), &listing)) {
            EXPECT_NE(listing.find("/rr_moved/d7/d8/d9/deep.txt\n"), std::string::npos) << listing;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, CliGrow, ::testing::Values("dvd+rw", "dvd-rw-ro", "dvd-ram", "bd-re"),
                         MediumTestName);

// Stopped after its first write, the growth has not touched the former file system: the
// disc reads as it did before.
TEST_F(CliTest, AnInterruptedGrowthLeavesTheFormerFiles) {
    WriteSourceTree(Dir / "A", {{"keep.txt", 5000}});
    WriteSourceTree(Dir / "C", {{"big.bin", 24 << 20}});
    const std::string drive = Disc("dvd+rw");
    ASSERT_EQ(
        RunCli("--drive " + Quote(drive) + " burn-files " + Quote((Dir / "A").string()), Dir).Exit,
        0);
    const std::string first = ReadAll(Dir / "disc.img");

    TBackgroundCli cli({"--trace", "--drive", drive, "burn-files", "--append", "--speed", "1x",
                        (Dir / "C").string()},
                       Dir);
    ASSERT_TRUE(cli.Spawned);
    ASSERT_TRUE(cli.WaitForError("scsi: WRITE(10)"));
    cli.Interrupt();
    auto r = cli.Wait();
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    EXPECT_NE(r.Err.find("Aborted by user"), std::string::npos) << r.Err;

    EXPECT_EQ(FirstChangedSector(first, ReadAll(Dir / "disc.img"), 0, 0), SIZE_MAX);
    const auto files = ListedSectors(RunCli("--drive " + Quote(drive) + " ls", Dir).Out);
    EXPECT_TRUE(files.count("\\A\\keep.txt"));
    EXPECT_FALSE(files.count("\\C\\big.bin"));
}

// UDF readers look for the grown volume's anchor at sector 256 first, and take it only if it
// names that sector as its own.
TEST_F(CliTest, AGrownUdfBridgeIsFoundAtItsFirstAnchor) {
    std::string udf;
    if (!RunCommand("command -v udfinfo", &udf))
        GTEST_SKIP() << "udfinfo is not installed (tools/install-deps.sh)";
    WriteSourceTree(Dir / "A", {{"one.txt", 4}});
    WriteSourceTree(Dir / "B", {{"two.txt", 10}});
    const std::string burn = "--drive " + Quote(Disc("bd-re")) + " burn-files --udf ";
    ASSERT_EQ(RunCli(burn + "--volume-id FIRST " + Quote((Dir / "A").string()), Dir).Exit, 0);
    auto r = RunCli(burn + "--volume-id GROWN --append " + Quote((Dir / "B").string()), Dir);
    ASSERT_EQ(r.Exit, 0) << r.Err;
    // Its warnings come on stderr, which RunCommand drops.
    ASSERT_TRUE(RunCommand("(udfinfo " + Quote((Dir / "disc.img").string()) + " 2>&1)", &udf));
    EXPECT_NE(udf.find("label=GROWN"), std::string::npos) << udf;
    EXPECT_EQ(udf.find("Anchor Volume Descriptor Pointer not found"), std::string::npos) << udf;
}

// A disc with a UDF bridge, added to without --udf: UDF readers (Windows among them) would go on
// showing the former files alone. The addition writes the UDF bridge again and says so; udfinfo
// reads the volume of the disc's last session.
class CliUdfKept : public CliAddFiles {};

TEST_P(CliUdfKept, AnAdditionToADiscWithUdfWritesUdfAgain) {
    std::string out;
    if (!RunCommand("command -v udfinfo", &out))
        GTEST_SKIP() << "udfinfo is not installed (tools/install-deps.sh)";
    ASSERT_EQ(Run("burn-files --udf " + Path("A")).Exit, 0);
    const TCliResult r = Run("burn-files --append " + Path("B"));
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Err.find("plivanto-cli: the disc has a UDF file system: it is written again with "
                         "the new files, as --udf does, so that UDF readers see them"),
              std::string::npos)
        << r.Err;

    const std::string info = Run("info").Out;
    const size_t last = info.rfind("start ");
    ASSERT_NE(last, std::string::npos) << info;
    const std::string start = info.substr(last + 6, info.find(',', last) - last - 6);
    ASSERT_TRUE(RunCommand("(udfinfo --startblock=" + start + " " +
                               Quote((Dir / "disc.img").string()) + " 2>&1)",
                           &out));
    EXPECT_NE(out.find("numfiles=4\n"), std::string::npos) << "A's two files and B's two\n" << out;
    // The one session of a rewritable disc reads as an image of its own.
    if (start == "0" && RunCommand("command -v 7zz", &out)) {
        ASSERT_TRUE(RunCommand("7zz l -tudf " + Quote((Dir / "disc.img").string()), &out));
        EXPECT_NE(out.find("B/two.txt"), std::string::npos) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, CliUdfKept, ::testing::Values("dvd+rw", "bd-re", "bd-r", "dvd+r"),
                         MediumTestName);

// Each is refused before the drive sees a WRITE, in words that say why.
TEST_F(CliTest, WhatCannotGrowInPlaceIsRefusedBeforeAnyWrite) {
    WriteSourceTree(Dir / "A", {{"big.bin", 1 << 20}});
    WriteSourceTree(Dir / "B", {{"two.txt", 10}});
    const std::string blank = Disc("dvd+rw", "blank.img"), written = Disc("dvd+rw");
    ASSERT_EQ(
        RunCli("--drive " + Quote(written) + " burn-files " + Quote((Dir / "A").string()), Dir)
            .Exit,
        0);
    struct {
        std::string Args, Error;
    } cases[] = {
        {"--drive " + Quote(blank) + " burn-files --append",
         "it holds no ISO 9660 file system to add to"},
        // A's file covers sector 256, where the UDF anchor of the grown session would go.
        {"--drive " + Quote(written) + " burn-files --udf --append",
         "where the grown session's descriptors must go"},
    };
    for (const auto &c : cases) {
        auto r = RunCli("--trace " + c.Args + " " + Quote((Dir / "B").string()), Dir);
        EXPECT_EQ(r.Exit, 1) << c.Args;
        EXPECT_NE(r.Err.find(c.Error), std::string::npos) << r.Err;
        EXPECT_EQ(r.Err.find("scsi: WRITE(10)"), std::string::npos) << r.Err;
    }
}

} // namespace
