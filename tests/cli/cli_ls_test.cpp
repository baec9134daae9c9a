// plivanto-cli ls: the listing of a session held against what isoinfo, another ISO 9660
// reader, lists for the same image; the target directory; and the one-line errors.
#include "cli_runner.h"
#include "iso_builder.h"
#include "iso_maker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Checks the directory listing of the ls command. The first part makes images with genisoimage or
// xorriso, converts isoinfo's report into the format of ls and compares the two as sorted lines.
// The second part fixes what such a comparison cannot show: the order of the lines, --path, the
// output in different locales, and damaged directories built record by record. A last table holds
// the error messages and exit codes, using either a blank disc, a file of plain text or the plain
// image.
struct TListingCase {
    const char *Name;
    TIsoTool Tool;
    // Given to the tool, and also searched for -J to decide which directory tree isoinfo should
    // read.
    std::string Options;
    std::vector<TSourceFile> Files;
};

void PrintTo(const TListingCase &c, std::ostream *os) { *os << c.Name; }

// Covers an empty file, a nested directory, a name with spaces and names in mixed case. It must be
// defined before ListingCases, which copies it during static initialisation.
const std::vector<TSourceFile> Plain = {{"Docs/Notes.txt", 1234},
                                        {"Docs/Sub/empty", 0},
                                        {"Docs/Sub/Deeper.bin", 70000},
                                        {"Mixed Case Name.txt", 10},
                                        {"a.txt", 3}};

// A directory record takes at least 33 bytes before its name, so 3000 of them need more than 48
// sectors and the reader has to go on across sector borders. Sizes run from 0 to 96, with file0,
// file97 and file194 among the empty ones.
std::vector<TSourceFile> ManyFiles() {
    std::vector<TSourceFile> files;
    for (int i = 0; i < 3000; ++i)
        files.push_back({"Many/file" + std::to_string(i) + ".dat", i % 97});
    return files;
}

// Gives Level1/Level2/ and so on down to Level12/leaf.txt, deeper than the eight levels of plain
// ISO 9660. The cases using it pass -D so that the tools leave the deep directories in place.
std::vector<TSourceFile> DeepFiles() {
    std::string path;
    for (int level = 1; level <= 12; ++level)
        path += "Level" + std::to_string(level) + "/";
    return {{path + "leaf.txt", 2}, {"top.txt", 1}};
}

// The file name has 99 characters, past the usual 64 of Joliet, so it needs -joliet-long. The
// directory name, with 60, stays below that.
std::vector<TSourceFile> LongNames() {
    const std::string name = std::string(95, 'N') + ".txt";
    return {{name, 2}, {std::string(60, 'd') + "/" + name, 3}};
}

// isoinfo's listing as `ls` lines, sorted: one "Directory listing of /A/" header per
// directory, then a line per record ending in "[ LBA FLAGS]  NAME ".
std::vector<std::string> IsoinfoLines(const std::string &listing) {
    std::vector<std::string> lines;
    std::istringstream in(listing);
    std::string line, dir;
    const std::string header = "Directory listing of ";
    while (std::getline(in, line)) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (line.rfind(header, 0) == 0) {
            dir = line.substr(header.size());
            // Turns /Docs/Sub/ into \Docs\Sub\, the form ls prints; the closing separator lets a
            // name be appended directly.
            std::replace(dir.begin(), dir.end(), '/', '\\');
            continue;
        }
        // Blank lines and others without the bracketed field are not records.
        const size_t open = line.find('['), close = line.find(']');
        if (line.size() < 2 || open == std::string::npos || close == std::string::npos)
            continue;
        // Skips the bracket and the two blanks after it. Taking the name by position keeps the
        // blanks inside a name such as "Mixed Case Name.txt".
        std::string name = line.substr(close + 3);
        if (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (name == "." || name == "..")
            continue;
        // The size is the fifth blank-separated field, after the flags and three numbers.
        std::istringstream fields(line);
        std::string skip, size;
        fields >> skip >> skip >> skip >> skip >> size;
        // stoul passes over leading blanks and stops at the first character that is not a digit,
        // so "[     27 02]" gives 27.
        const std::string lba = std::to_string(std::stoul(line.substr(open + 1)));
        // A file of 1234 bytes at sector 27 becomes \Docs\Notes.txt, 1234 and 27 with tabs
        // between. A directory gets a closing backslash, size 0 and a dash, as ls does not give
        // its extent.
        lines.push_back(line[0] == 'd' ? dir + name + "\\\t0\t-"
                                       : dir + name + "\t" + size + "\t" + lba);
    }
    // isoinfo reports one directory after another while ls goes down into each as it meets it, so
    // the two agree only once sorted.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Repeated lines are kept, so an entry printed twice by ls makes the comparison fail.
std::vector<std::string> SortedLines(const std::string &out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

class CliLsMatchesIsoinfo : public CliTest, public ::testing::WithParamInterface<TListingCase> {};

TEST_P(CliLsMatchesIsoinfo, ListsTheSameEntriesSizesAndSectors) {
    const TListingCase &c = GetParam();
    std::string out;
    if (!HaveTool(c.Tool) || !RunCommand("command -v isoinfo", &out))
        GTEST_SKIP() << ToolName(c.Tool) << " or isoinfo is not installed";
    WriteSourceTree(Dir / "source", c.Files);
    std::string error;
    const fs::path iso = Dir / "made.iso";
    ASSERT_TRUE(MakeIso(c.Tool, c.Options, Dir / "source", iso, &error)) << error;

    // An image with Joliet has two trees with different names, and isoinfo reads the primary one
    // unless told otherwise. The search is case-sensitive, so -joliet-long alone would not count.
    const bool joliet = c.Options.find("-J") != std::string::npos;
    ASSERT_TRUE(RunCommand(
        "isoinfo -l " + std::string(joliet ? "-J " : "") + "-i " + Quote(iso.string()), &out));
    const std::vector<std::string> expected = IsoinfoLines(out);
    const TCliResult r =
        RunCli("--drive " + Quote(VirtualDriveAddress("dvd-rom", iso)) + " ls", Dir);

    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_TRUE(r.Err.empty()) << r.Err;
    // Two empty lists would be equal, so a report that could not be parsed must stop the test
    // here.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(SortedLines(r.Out), expected);
}

const TListingCase ListingCases[] = {
    {"GenisoimageJoliet", TIsoTool::Genisoimage, "-J", Plain},
    {"GenisoimagePrimary", TIsoTool::Genisoimage, "", Plain},
    {"GenisoimageManyFiles", TIsoTool::Genisoimage, "-J", ManyFiles()},
    {"GenisoimageDeepNesting", TIsoTool::Genisoimage, "-J -D", DeepFiles()},
    {"GenisoimageLongJolietNames", TIsoTool::Genisoimage, "-J -joliet-long", LongNames()},
    {"XorrisoJoliet", TIsoTool::Xorriso, "-J", Plain},
    {"XorrisoPrimary", TIsoTool::Xorriso, "", Plain},
    {"XorrisoJolietAndRockRidge", TIsoTool::Xorriso, "-J -R", Plain},
    {"XorrisoManyFiles", TIsoTool::Xorriso, "-J", ManyFiles()},
    {"XorrisoDeepNesting", TIsoTool::Xorriso, "-J -D", DeepFiles()},
    {"XorrisoLongJolietNames", TIsoTool::Xorriso, "-J -joliet-long", LongNames()},
};

INSTANTIATE_TEST_SUITE_P(Images, CliLsMatchesIsoinfo, ::testing::ValuesIn(ListingCases),
                         [](const auto &i) { return std::string(i.param.Name); });

class CliLs : public CliTest {
  protected:
    // A Joliet image of the plain tree, made by genisoimage.
    std::string PlainDisc() {
        WriteSourceTree(Dir / "source", Plain);
        std::string error;
        // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be used
        // in a function returning a string.
        EXPECT_TRUE(MakeIso(TIsoTool::Genisoimage, "-J", Dir / "source", Dir / "plain.iso", &error))
            << error;
        return VirtualDriveAddress("dvd-rom", Dir / "plain.iso");
    }

    // The options are appended directly after "ls", so they must begin with a blank.
    TCliResult Ls(const std::string &drive, const std::string &options = "") {
        return RunCli("--drive " + Quote(drive) + " ls" + options, Dir);
    }
};

TEST_F(CliLs, PrintsEachEntryWithItsPathSizeAndStartInTheOrderOfTheDisc) {
    const TCliResult r = Ls(PlainDisc());
    ASSERT_EQ(r.Exit, 0) << r.Err;
    std::istringstream out(r.Out);
    std::vector<std::string> paths;
    // The path ends at the first tab, which leaves out sizes and sectors.
    for (std::string line; std::getline(out, line);)
        paths.push_back(line.substr(0, line.find('\t')));
    // The contents of a directory follow its own line at once. Within a directory, capitals come
    // before small letters, so "Mixed Case Name.txt" stands ahead of "a.txt".
    EXPECT_EQ(paths, (std::vector<std::string>{"\\Docs\\", "\\Docs\\Notes.txt", "\\Docs\\Sub\\",
                                               "\\Docs\\Sub\\Deeper.bin", "\\Docs\\Sub\\empty",
                                               "\\Mixed Case Name.txt", "\\a.txt"}));
    EXPECT_NE(r.Out.find("\\Docs\\\t0\t-\n"), std::string::npos);
}

TEST_F(CliLs, PathListsTheDirectoryItNamesFromThere) {
    // The path differs in case from the names on the disc and ends in a backslash; both must be
    // accepted.
    const TCliResult r = Ls(PlainDisc(), " --path " + Quote("\\docs\\sub\\"));
    ASSERT_EQ(r.Exit, 0) << r.Err;
    // Paths are printed from the named directory on, so its own name may not appear.
    EXPECT_EQ(r.Out.find("Docs"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.rfind("\\Deeper.bin\t70000\t", 0), 0u) << r.Out;
    EXPECT_NE(r.Out.find("\n\\empty\t0\t"), std::string::npos) << r.Out;
}

TEST_F(CliLs, JolietNamesArePrintedInTheUsersLocale) {
    // The two escaped bytes are one character in UTF-8, a capital A with diaeresis.
    WriteSourceTree(Dir / "source", {{"\xc3\x84rger.txt", 4}});
    std::string error;
    ASSERT_TRUE(MakeIso(TIsoTool::Genisoimage, "-J -input-charset utf-8", Dir / "source",
                        Dir / "names.iso", &error))
        << error;
    const std::string drive = Quote(VirtualDriveAddress("dvd-rom", Dir / "names.iso"));
    const TCliResult utf8 = RunCli("--drive " + drive + " ls", Dir, "LC_ALL=C.UTF-8");
    ASSERT_EQ(utf8.Exit, 0) << utf8.Err;
    EXPECT_EQ(utf8.Out.substr(0, utf8.Out.find('\t')), "\\\xc3\x84rger.txt");
    // The C locale cannot show that character, so it becomes one question mark, not one for each
    // of its two bytes.
    const TCliResult ascii = RunCli("--drive " + drive + " ls", Dir, "LC_ALL=C");
    EXPECT_EQ(ascii.Out.substr(0, ascii.Out.find('\t')), "\\?rger.txt");
}

TEST_F(CliLs, DiscWithHostileRecordsListsWhatCanBeTrusted) {
    TIsoBuilder b(64);
    b.Descriptor(16, 1, 40);
    // The root at sector 40 leads to LOOP at 41, whose two entries point back to 40 and to 41
    // itself. Following them without a record of the sectors already visited would never end.
    b.Directory(40, 40, {DirRecord("LOOP", 41), FileRecord("FILE;1", 50, 9)});
    b.Directory(41, 40, {DirRecord("BACK", 40), DirRecord("SELF", 41)});
    b.Save(Dir / "hostile.iso");
    const TCliResult r = Ls(VirtualDriveAddress("dvd-rom", Dir / "hostile.iso"));
    EXPECT_EQ(r.Exit, 1) << "not the whole session";
    // LOOP and the file are still listed. The two entries that close a circle appear only on
    // stderr, by their full paths, and make the exit code 1.
    EXPECT_EQ(r.Out, "\\LOOP\\\t0\t-\n\\FILE;1\t9\t50\n");
    EXPECT_EQ(r.Err, "plivanto-cli: 2 parts of the directory of session 1 could not be read:\n"
                     "  \\LOOP\\BACK\\\n  \\LOOP\\SELF\\\n");
}

TEST_F(CliLs, DirectoriesPastTheEndOfTheDiscAreNamedAndTheListingStands) {
    TIsoBuilder b(64);
    b.Descriptor(16, 1, 40);
    // Sector 5000 is past the end of this small image, so the entry GONE can be read but its
    // contents cannot.
    b.Directory(40, 40, {DirRecord("GONE", 5000), FileRecord("FILE;1", 50, 9)});
    b.Save(Dir / "cut.iso");
    const TCliResult r = Ls(VirtualDriveAddress("dvd-rom", Dir / "cut.iso"));
    EXPECT_EQ(r.Exit, 1);
    // Unlike the circular entries above, GONE keeps its line on stdout, and the file after it is
    // still reached.
    EXPECT_EQ(r.Out, "\\GONE\\\t0\t-\n\\FILE;1\t9\t50\n");
    EXPECT_EQ(r.Err, "plivanto-cli: 1 part of the directory of session 1 could not be read:\n"
                     "  \\GONE\\\n");
}

struct TLsError {
    const char *Name;
    std::string Medium; // the disc: an empty one, or "dvd-rom" holding the image below
    std::string Options;
    // Selects the plain image as the disc, in place of what Medium alone would give.
    bool Iso;
    int Exit;
    // The whole of stderr when Exit is 1, otherwise just a part of it.
    std::string Err;
};

void PrintTo(const TLsError &c, std::ostream *os) { *os << c.Name; }

class CliLsError : public CliLs, public ::testing::WithParamInterface<TLsError> {};

TEST_P(CliLsError, ExitsWithOneLineSayingWhy) {
    const TLsError &c = GetParam();
    std::string drive = Disc(c.Medium);
    if (c.Iso) {
        drive = PlainDisc();
    } else if (c.Medium == "dvd-rom") {
        std::ofstream text(Dir / "text.bin");
        // 8192 lines of 17 bytes make 139264 bytes, or 68 sectors. That reaches well past sector
        // 16, where volume descriptors begin, so the reader finds text there and not the end of
        // the file.
        for (int i = 0; i < 8192; ++i)
            text << "not a disc image\n";
        text.close();
        drive = VirtualDriveAddress("dvd-rom", Dir / "text.bin");
    }
    const TCliResult r = Ls(drive, c.Options);
    EXPECT_EQ(r.Exit, c.Exit);
    EXPECT_EQ(r.Out, "");
    // A failure while reading the disc must print exactly its one message. A refused option is
    // checked only for naming that option.
    if (c.Exit == 1)
        EXPECT_EQ(r.Err, c.Err);
    else
        EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err;
}

// Session 2 is a valid number that this disc lacks, so it gives 1, while 256 is refused as an
// option value and gives 2. A path that leads to a file gets the same message as one that does not
// exist.
const TLsError LsErrors[] = {
    {"BlankDisc", "dvd+r", "", false, 1, "plivanto-cli: the disc holds no ISO 9660 session\n"},
    {"NoSuchSession", "dvd-rom", " --session 2", true, 1,
     "plivanto-cli: the disc has no session 2\n"},
    {"NoFileSystem", "dvd-rom", "", false, 1,
     "plivanto-cli: session 1 of the disc holds no ISO 9660 file system\n"},
    {"NoSuchDirectory", "dvd-rom", " --path " + Quote("\\Docs\\Nope"), true, 1,
     "plivanto-cli: no directory '\\Docs\\Nope' in session 1\n"},
    {"PathToAFile", "dvd-rom", " --path " + Quote("\\a.txt"), true, 1,
     "plivanto-cli: no directory '\\a.txt' in session 1\n"},
    {"SessionOutOfRange", "dvd-rom", " --session 256", true, 2, "--session"},
};

INSTANTIATE_TEST_SUITE_P(Ls, CliLsError, ::testing::ValuesIn(LsErrors),
                         [](const auto &i) { return std::string(i.param.Name); });

} // namespace
