// Session import of images that genisoimage and xorriso make, as users have them: Joliet and
// primary names, large and deep directories, long names, dates, the target directory, a
// second import of the same session, and the state shown while it runs.
#include "import_fixture.h"
#include "iso_maker.h"
#include "scsi/command_trace.h"
#include "tree_fixture.h"

#include <algorithm>
#include <cstdio>

namespace fs = std::filesystem;

namespace {

// Upper case sorts before lower case on the disc, so "a.txt" comes last here, while in primary
// names, all in capitals, "A.TXT" comes before "DOCS".
const std::vector<TSourceFile> Plain = {{"Docs/Notes.txt", 1234},
                                        {"Docs/Sub/Deeper.bin", 5000},
                                        {"Mixed Case Name.txt", 10},
                                        {"a.txt", 3}};

class ImageImport : public ImportTest, public ::testing::WithParamInterface<TIsoTool> {
  protected:
    // The base runs first because TearDown is called for a skipped test too and frees the tree
    // that the base has set up. A skip in SetUp keeps the test body from running.
    void SetUp() override {
        ImportTest::SetUp();
        if (!HaveTool(GetParam()))
            GTEST_SKIP() << ToolName(GetParam()) << " is not installed (tools/install-deps.sh)";
    }

    // Serves the image that the tool makes of the files with these options.
    void ServeMade(const std::vector<TSourceFile> &files, const std::string &options) {
        WriteSourceTree(Dir / "source", files);
        std::string error;
        ASSERT_TRUE(MakeIso(GetParam(), options, Dir / "source", Dir / "made.iso", &error))
            << error;
        Serve(Dir / "made.iso");
    }

    // The paths and sizes, without the start sectors that each tool lays out its own way.
    std::vector<std::string> PathsAndSizes() const {
        // Cuts each line at its last tab, which drops the start column: "\Docs\", 0 and "-" become
        // "\Docs\" and 0.
        std::vector<std::string> out;
        for (const std::string &line : Lines())
            out.push_back(line.substr(0, line.rfind('\t')));
        return out;
    }
};

TEST_P(ImageImport, JolietNamesKeepTheirCaseAndLoseTheirVersion) {
    ServeMade(Plain, "-J");
    EXPECT_EQ(Import(), 1);
    EXPECT_EQ(Outcome, TImportOutcome::Imported);
    EXPECT_EQ(PathsAndSizes(),
              (std::vector<std::string>{"\\Docs\\\t0", "\\Docs\\Notes.txt\t1234",
                                        "\\Docs\\Sub\\\t0", "\\Docs\\Sub\\Deeper.bin\t5000",
                                        "\\Mixed Case Name.txt\t10", "\\a.txt\t3"}))
        << "depth first, in the order of the records on the disc";
    EXPECT_TRUE(TreeIsConsistent(Tree));
}

TEST_P(ImageImport, PrimaryNamesAreKeptWholeWithTheirVersion) {
    // Without -J the image has no Joliet volume, so the primary names are the ones read: in
    // capitals, with the ";1" that a Joliet name would lose.
    ServeMade({{"Docs/Notes.txt", 1234}, {"a.txt", 3}}, "");
    Import();
    EXPECT_EQ(PathsAndSizes(), (std::vector<std::string>{"\\A.TXT;1\t3", "\\DOCS\\\t0",
                                                         "\\DOCS\\NOTES.TXT;1\t1234"}));
}

TEST_P(ImageImport, ADirectoryOfManySectorsIsReadToItsEnd) {
    // The shortest record here has 33 bytes plus 18 for "file0.dat" in UTF-16, so 3000 of them
    // fill more than 70 sectors. Sizes from 0 to 96 include empty files and tell neighbours apart.
    std::vector<TSourceFile> files;
    for (int i = 0; i < 3000; ++i)
        files.push_back({"Many/file" + std::to_string(i) + ".dat", i % 97});
    ServeMade(files, "-J");
    Import();
    const TDirNode *many = FindDirectory(Tree, u"\\Many");
    ASSERT_NE(many, nullptr);
    std::vector<std::string> seen;
    for (const TListedEntry &e : ListBelow(Tree, many))
        seen.push_back(Narrow(e.Path) + " " + std::to_string(e.Entry->Size));
    std::vector<std::string> expected;
    for (int i = 0; i < 3000; ++i)
        expected.push_back("\\file" + std::to_string(i) + ".dat " + std::to_string(i % 97));
    // Records are ordered by name, where "file10.dat" comes before "file2.dat", so both lists are
    // sorted before they are compared.
    std::sort(seen.begin(), seen.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
}

TEST_P(ImageImport, DeepNestingKeepsEveryLevel) {
    std::string path;
    for (int level = 1; level <= 12; ++level)
        path += "Level" + std::to_string(level) + "/";
    // -D stops the tool from moving directories that lie deeper than the eight levels of ISO 9660
    // to another place in the tree.
    ServeMade({{path + "leaf.txt", 2}}, "-J -D");
    Import();
    std::string expected = "\\" + path + "leaf.txt\t2";
    std::replace(expected.begin(), expected.end(), '/', '\\');
    EXPECT_EQ(PathsAndSizes().back(), expected);
    // Twelve levels and the root, which takes a node of its own.
    EXPECT_EQ(Tree.DirCount, 13);
}

TEST_P(ImageImport, LongJolietNamesComeWhole) {
    // 99 characters, over the 64 that plain Joliet allows; -joliet-long raises that limit so that
    // the name reaches the disc uncut.
    const std::string name = std::string(95, 'N') + ".txt";
    ServeMade({{name, 2}, {std::string(60, 'd') + "/" + name, 3}}, "-J -joliet-long");
    Import();
    EXPECT_EQ(PathsAndSizes(),
              (std::vector<std::string>{"\\" + name + "\t2", "\\" + std::string(60, 'd') + "\\\t0",
                                        "\\" + std::string(60, 'd') + "\\" + name + "\t3"}));
}

TEST_P(ImageImport, RecordingDatesAreTakenAsUtcAndShownInLocalTime) {
    constexpr int64_t March4th2021 = 1614834367; // 05:06:07 UTC
    ServeMade({{"dated.txt", 1, March4th2021}}, "-J");
    {
        ScopedTimeZone utc("UTC");
        Import();
        const TSystemTime t = FindEntry(Tree.Root, u"dated.txt")->Modified;
        EXPECT_EQ((std::array<int, 6>{t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second}),
                  (std::array<int, 6>{2021, 3, 4, 5, 6, 7}));
    }
    {
        // POSIX zone strings count hours west of Greenwich, so "JST-9" lies nine hours east: 05:06
        // UTC reads 14:06 on the same day.
        ScopedTimeZone tokyo("JST-9");
        // Empties the tree so that the entry looked up below comes from this import and not from
        // the one made under UTC.
        ResetTree(Tree);
        Import();
        const TSystemTime t = FindEntry(Tree.Root, u"dated.txt")->Modified;
        EXPECT_EQ((std::array<int, 3>{t.Day, t.Hour, t.Minute}), (std::array<int, 3>{4, 14, 6}));
    }
}

TEST_P(ImageImport, ATargetPathThatNamesNoDirectoryPlacesTheSessionAtTheRoot) {
    ServeMade(Plain, "-J");
    Import(0, u"\\Nowhere\\");
    EXPECT_EQ(PathsAndSizes().front(), "\\Docs\\\t0");
    // The missing target must not be created on the way.
    EXPECT_EQ(FindDirectory(Tree, u"\\Nowhere"), nullptr);
}

TEST_P(ImageImport, ATargetDirectoryReceivesTheSession) {
    ServeMade(Plain, "-J");
    ASSERT_NE(AddDirectory(Tree, Tree.Root, DirData(u"Backup")), nullptr);
    // The target is given in another case and without a final backslash. It must still find
    // "Backup", whose own spelling stays in the listed paths.
    Import(0, u"\\backup");
    EXPECT_EQ(Paths(), (std::vector<std::string>{
                           "\\Backup\\", "\\Backup\\Docs\\", "\\Backup\\Docs\\Notes.txt",
                           "\\Backup\\Docs\\Sub\\", "\\Backup\\Docs\\Sub\\Deeper.bin",
                           "\\Backup\\Mixed Case Name.txt", "\\Backup\\a.txt"}));
}

TEST_P(ImageImport, TheSameSessionTwiceAddsNothing) {
    ServeMade(Plain, "-J");
    Import();
    const std::vector<std::string> first = Lines();
    const int files = Tree.FileCount, dirs = Tree.DirCount;
    EXPECT_EQ(Import(), 1);
    EXPECT_EQ(Tree.FileCount, files);
    EXPECT_EQ(Tree.DirCount, dirs);
    EXPECT_EQ(Lines(), first);
}

// The state, as each command reaches the drive.
std::atomic<uint16_t> *Watched = nullptr;
// File-level like Watched, because the sink is handed only the text of a command. It outlives a
// test, so the test clears it before use.
std::vector<uint16_t> StatesSeen;
void RecordState(const char *) { StatesSeen.push_back(*Watched); }

TEST_P(ImageImport, StateShowsTheImportWhileItRunsAndIdleAfter) {
    ServeMade(Plain, "-J");
    State = 5;
    // Must be set before the sink is installed, since RecordState dereferences it on each command.
    Watched = &State;
    StatesSeen.clear();
    SetCommandTraceSink(RecordState);
    Import();
    // Taken out before the test ends: State dies with the fixture, and a later command would
    // otherwise read it through Watched.
    SetCommandTraceSink(nullptr);
    // all_of is true for an empty list, so without this check an import that sent no command would
    // pass.
    ASSERT_FALSE(StatesSeen.empty());
    EXPECT_TRUE(std::all_of(StatesSeen.begin(), StatesSeen.end(),
                            [](uint16_t s) { return s == ImportStateRunning; }));
    EXPECT_EQ(State, ImportStateIdle);
}

INSTANTIATE_TEST_SUITE_P(Import, ImageImport,
                         ::testing::Values(TIsoTool::Genisoimage, TIsoTool::Xorriso),
                         [](const auto &i) { return std::string(ToolName(i.param)); });

TEST_F(ImportTest, ADiscWithoutAnIso9660VolumeAddsNothing) {
    // 64 sectors of a fixed arithmetic pattern, the same in each run, with no volume descriptor in
    // it.
    std::vector<uint8_t> noise(64 * 2048);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 7919 >> 3);
    std::FILE *f = std::fopen((Dir / "noise.bin").string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(noise.data(), 1, noise.size(), f);
    std::fclose(f);
    Serve(Dir / "noise.bin");

    // The return value is 1 here as well as after a real import; only Outcome tells the two apart.
    EXPECT_EQ(Import(), 1);
    EXPECT_EQ(Outcome, TImportOutcome::NoFileSystem);
    EXPECT_EQ(Tree.FileCount, 0);
    EXPECT_EQ(State, ImportStateIdle);
}

} // namespace

namespace {

// genisoimage's ISO 9660:1999 level puts an enhanced volume descriptor (a supplementary one of
// version 2, with 8-bit names) before any Joliet descriptor.
class EnhancedVolume : public ImportTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(EnhancedVolume, NamesAreReadAsTheEightBitsTheyAre) {
    if (!HaveTool(TIsoTool::Genisoimage))
        GTEST_SKIP() << "genisoimage is not installed (tools/install-deps.sh)";
    WriteSourceTree(Dir / "source", {{"Docs/Notes.txt", 1234}, {"Long File Name.txt", 3}});
    std::string error;
    ASSERT_TRUE(
        MakeIso(TIsoTool::Genisoimage, GetParam(), Dir / "source", Dir / "made.iso", &error))
        << error;
    Serve(Dir / "made.iso");
    EXPECT_EQ(Import(), 1);
    EXPECT_EQ(Outcome, TImportOutcome::Imported);
    // Read as 16-bit units, the bytes of "Do" would merge into the single unit 0x446F, which
    // Narrow shows as "?", so plain names here prove the 8-bit reading. They also keep their case
    // and carry no version.
    EXPECT_EQ(Paths(),
              (std::vector<std::string>{"\\Docs\\", "\\Docs\\Notes.txt", "\\Long File Name.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Import, EnhancedVolume,
                         ::testing::Values("-iso-level 4", "-iso-level 4 -J"), [](const auto &i) {
                             // The option strings hold spaces and dashes, which a test name may
                             // not contain, so the names go by position and must follow the order
                             // of the values above.
                             return std::string(i.index == 0 ? "Alone" : "BeforeJoliet");
                         });

} // namespace
