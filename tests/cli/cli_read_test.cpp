// plivanto-cli read against virtual recorders: the image it writes, the map of the sectors the
// recorder refused (ddrescue's format), the reads a resume sends, and Ctrl-C midway.
#include "cli_runner.h"
#include "iso_maker.h"
#include "media_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// The map counts bytes, while the READ(10) trace and the state file count sectors; this converts
// between them.
constexpr int64_t Sector = 2048;

// A stretch of sectors with one ddrescue status: '+' was read, '-' is bad, '?' was not tried. The
// defaulted comparison lets whole vectors of runs be compared in one EXPECT_EQ.
struct TRun {
    int64_t Start, Count; // sectors
    char Status;
    bool operator==(const TRun &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of TRun. A
// failure then shows -[40+3] instead of raw bytes.
void PrintTo(const TRun &r, std::ostream *os) {
    *os << r.Status << "[" << r.Start << "+" << r.Count << "]";
}

// The block lines of a ddrescue mapfile, in sectors; the comment and status lines are checked
// for their form on the way.
std::vector<TRun> ParseMap(const std::string &text) {
    std::vector<TRun> runs;
    std::istringstream in(text);
    std::string line;
    // The status line also has three fields and is known by its place: it is the first line that
    // is neither empty nor a comment. Every later one must be a block line.
    bool statusLine = false;
    const std::regex status("0x[0-9A-F]+ +[?*/\\-FG+] +[0-9]+");
    const std::regex block("(0x[0-9A-F]+) +(0x[0-9A-F]+) +([?*/\\-+])");
    std::smatch m;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (!statusLine) {
            EXPECT_TRUE(std::regex_match(line, status)) << line;
            statusLine = true;
        } else if (std::regex_match(line, m, block)) {
            // The match has already proved both fields hexadecimal, so stoll cannot fail on their
            // form. A block at 0x14000 of size 0x1800 is 81920 and 6144 bytes, which gives the run
            // {40, 3}.
            int64_t pos = std::stoll(m[1], nullptr, 16), size = std::stoll(m[2], nullptr, 16);
            // The division below would silently round a position inside a sector, so both values
            // are checked first.
            EXPECT_EQ(pos % Sector, 0) << line;
            EXPECT_EQ(size % Sector, 0) << line;
            runs.push_back({pos / Sector, size / Sector, m.str(3)[0]});
        } else {
            // An unknown line fails the test but parsing goes on, so the caller can still compare
            // the rest.
            ADD_FAILURE() << "not a block line: " << line;
        }
    }
    return runs;
}

// "scsi: READ(10) 28 00 AA AA AA AA 00 NN NN 00 in ... -> good": the LBA and count of each.
std::vector<std::pair<uint32_t, uint32_t>> ReadsSent(const std::string &trace) {
    std::vector<std::pair<uint32_t, uint32_t>> reads;
    // The first group is the four address bytes and the second the two length bytes, high byte
    // first. The outcome is not part of the pattern, so refused reads are listed along with good
    // ones, in the order sent.
    const std::regex read("scsi: READ\\(10\\) 28 00 ((?:[0-9a-f]{2} ){4})00 ((?:[0-9a-f]{2} ){2})");
    for (std::sregex_iterator i(trace.begin(), trace.end(), read), end; i != end; ++i) {
        // Each captured byte carries its trailing space; with the spaces removed, "00 00 01 2c "
        // becomes 0000012c, which is sector 300.
        auto number = [](std::string hex) {
            hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
            return uint32_t(std::stoul(hex, nullptr, 16));
        };
        reads.emplace_back(number((*i)[1]), number((*i)[2]));
    }
    return reads;
}

// The hash comes from the system's sha256sum, not from the program under test. That tool prints 64
// hex digits before the file name, hence the cut.
std::string Sha256Of(const fs::path &file) {
    std::string out;
    EXPECT_TRUE(RunCommand("sha256sum " + Quote(file.string()), &out));
    return out.substr(0, 64);
}

// A test burns Image to the default disc, may damage that disc through its state file, and reads
// it into Output. The disc outlives each run of the program because it lies in files under Dir, so
// successive calls to Run work on the same one.
class CliRead : public CliTest {
  protected:
    fs::path Image, Output;

    void SetUp() override {
        CliTest::SetUp();
        Image = Dir / "image.iso";
        Output = Dir / "out.iso";
        // The files fill 342 and 440 sectors, 782 together, so the sectors that the tests below
        // damage, up to 702, lie inside the image.
        WriteSourceTree(Dir / "tree", {{"a/one.bin", 700000}, {"two.bin", 900001}});
        std::string error;
        // A fatal failure in SetUp keeps the test body from running without an image.
        ASSERT_TRUE(MakeIso(TIsoTool::Genisoimage, "-J", Dir / "tree", Image, &error)) << error;
    }

    TCliResult Run(const std::string &medium, const std::string &command) {
        return RunCli("--drive " + Quote(Disc(medium)) + " " + command, Dir);
    }
    // The trace is switched on here because ReadsSent takes its commands from the error output.
    // The options are appended as they are and need a leading space.
    TCliResult Read(const std::string &medium, const std::string &options = "") {
        return Run(medium, "--trace read " + Quote(Output.string()) + options);
    }
    void Burn(const std::string &medium) {
        auto r = Run(medium, "burn " + Quote(Image.string()));
        ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    }
    fs::path MapFile() const { return Output.string() + ".map"; }
    fs::path StateFile() const { return Dir / "disc.img.state"; }

    // Replaces the damage rather than adding to it: the old lines are removed first, so an empty
    // list makes the disc readable again. Status is ignored. It needs the state file that a burn
    // leaves, and must be called between runs of the program.
    void SetUnreadable(const std::vector<TRun> &runs) {
        std::string state = ReadAll(StateFile());
        state = std::regex_replace(state, std::regex("unreadable [0-9]+ [0-9]+\n"), "");
        for (const TRun &r : runs)
            state += "unreadable " + std::to_string(r.Start) + " " + std::to_string(r.Count) + "\n";
        // The temporary stream is closed at the end of this statement, so the next run finds the
        // complete file.
        std::ofstream(StateFile(), std::ios::binary) << state;
    }

    // The printed hash is compared with that of the source image, not of the output, so a wrong
    // output cannot vouch for itself.
    void ExpectOutputIsTheImage(const TCliResult &r) {
        EXPECT_EQ(ReadAll(Output), ReadAll(Image)) << "the output differs from the image";
        EXPECT_NE(r.Out.find("SHA-256 of the image: " + Sha256Of(Image) + "\n"), std::string::npos)
            << r.Out;
    }
};

class CliReadMedium : public CliRead, public ::testing::WithParamInterface<TTestMedium> {};

TEST_P(CliReadMedium, GivesTheBurnedImage) {
    Burn(GetParam().Name);
    auto r = Read(GetParam().Name);
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    ExpectOutputIsTheImage(r);
    // The hash line must follow the closing message directly, with nothing in between.
    EXPECT_NE(r.Out.find("Reading done.\nSHA-256 of the image: "), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("Unreadable sectors: 0\n"), std::string::npos) << r.Out;
    EXPECT_FALSE(fs::exists(MapFile())) << "a read that got every sector leaves no map";
}

INSTANTIATE_TEST_SUITE_P(Media, CliReadMedium, ::testing::ValuesIn(WritableMedia),
                         TTestMediumName());

class CliReadPressed : public CliRead, public ::testing::WithParamInterface<TTestMedium> {};

// Nothing is burned here: the image from SetUp is itself the disc file, which is why the address
// is built directly instead of through Run.
TEST_P(CliReadPressed, GivesTheImageTheDiscWasPressedFrom) {
    auto r = RunCli("--drive " + Quote(VirtualDriveAddress(GetParam().Name, Image)) + " read " +
                        Quote(Output.string()),
                    Dir);
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    ExpectOutputIsTheImage(r);
}

INSTANTIATE_TEST_SUITE_P(Media, CliReadPressed, ::testing::ValuesIn(ReadOnlyMedia),
                         TTestMediumName());

// The first read writes zeros for the refused sectors and lists exactly them; once the disc
// reads again, --resume asks the drive for those sectors alone and completes the image.
TEST_F(CliRead, UnreadableSectorsAreZeroedMappedAndResumed) {
    Burn("dvd+r");
    // Runs of three, one and two sectors with good ones between them. They must stay in ascending
    // order without overlap, because the expected map is built by walking them once.
    const std::vector<TRun> bad{{40, 3, '-'}, {300, 1, '-'}, {701, 2, '-'}};
    SetUnreadable(bad);
    auto r = Read("dvd+r", " --retries 2");
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("Reading done.\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("Unreadable sectors: 6 (written as zeros, listed in " +
                         MapFile().string() + ")\n"),
              std::string::npos)
        << r.Out;
    // A sector that fails alone is sent once and then twice again.
    auto reads = ReadsSent(r.Err);
    // Only reads of exactly sector 300 with a count of 1 are counted; a longer read that merely
    // covers it is a different pair.
    EXPECT_EQ(std::count(reads.begin(), reads.end(), std::make_pair(300u, 1u)), 3) << r.Err;

    std::string image = ReadAll(Image), out = ReadAll(Output);
    // The sector offsets below are applied to both strings, so their lengths have to agree first.
    ASSERT_EQ(out.size(), image.size());
    const int64_t sectors = int64_t(image.size()) / Sector;
    std::vector<TRun> expected;
    int64_t at = 0;
    // Each bad run is preceded by the good stretch since the last one: {0, 40}, {40, 3}, {43,
    // 257}, {300, 1}, {301, 400}, {701, 2}, and after the loop the rest from 703.
    for (const TRun &b : bad) {
        expected.push_back({at, b.Start - at, '+'});
        expected.push_back(b);
        at = b.Start + b.Count;
        for (int64_t s = b.Start; s < at; ++s) {
            EXPECT_EQ(out.substr(size_t(s * Sector), Sector), std::string(Sector, '\0')) << s;
            // The same sectors are zeroed in the copy of the image, so that one comparison after
            // the loop covers all the others.
            std::fill_n(image.begin() + s * Sector, Sector, '\0');
        }
    }
    expected.push_back({at, sectors - at, '+'});
    EXPECT_EQ(out, image) << "the sectors that were read differ";
    EXPECT_EQ(ParseMap(ReadAll(MapFile())), expected) << ReadAll(MapFile());

    std::string listed;
    // Where ddrescue's own tool is installed, it must read the map too and list the same six bad
    // sectors; elsewhere this check is skipped.
    if (RunCommand("command -v ddrescuelog >/dev/null", &listed)) {
        ASSERT_TRUE(RunCommand("ddrescuelog -b2048 -l- " + Quote(MapFile().string()), &listed));
        EXPECT_EQ(listed, "40\n41\n42\n300\n701\n702\n");
    }

    SetUnreadable({});
    auto resumed = Read("dvd+r", " --resume");
    ASSERT_EQ(resumed.Exit, 0) << resumed.Out << resumed.Err;
    // The volume descriptor that gives the image's length, then the mapped sectors alone.
    const std::vector<std::pair<uint32_t, uint32_t>> wanted{{16, 1}, {40, 3}, {300, 1}, {701, 2}};
    // The list is exact, so each mapped run must be sent as one command, once, in ascending order.
    EXPECT_EQ(ReadsSent(resumed.Err), wanted) << resumed.Err;
    ExpectOutputIsTheImage(resumed);
    EXPECT_NE(resumed.Out.find("Unreadable sectors: 0\n"), std::string::npos) << resumed.Out;
    EXPECT_FALSE(fs::exists(MapFile()));
}

// Ctrl-C while the drive struggles with a damaged place: the read stops, the map keeps what
// was read and what was not tried, and a resume completes the image.
TEST_F(CliRead, InterruptedReadLeavesAMapThatResumeCompletes) {
    Burn("dvd+r");
    // The damage covers sectors 100 to 699, long enough for the interrupt to arrive while the
    // drive is still inside it.
    SetUnreadable({{100, 600, '-'}});
    TBackgroundCli cli(
        {"--trace", "--drive", Disc("dvd+r"), "read", "--retries", "0", Output.string()}, Dir);
    ASSERT_TRUE(cli.Spawned);
    // Sense 03/11/00 is an unrecovered read error, so the first one shows that the read has
    // reached the damaged place.
    ASSERT_TRUE(cli.WaitForError("-> check 03/11/00"));
    cli.Interrupt();
    auto r = cli.Wait();
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    EXPECT_NE(r.Err.find("Reading done with error (Aborted by user).\n"), std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("the map " + MapFile().string() + " lists the sectors not read"),
              std::string::npos)
        << r.Err;
    std::vector<TRun> runs = ParseMap(ReadAll(MapFile()));
    // At least the stretch before the damage and the untried rest must be there; how many bad runs
    // lie between depends on when the interrupt arrived.
    ASSERT_GE(runs.size(), 2u) << ReadAll(MapFile());
    EXPECT_EQ(runs.front(), (TRun{0, 100, '+'}));
    EXPECT_EQ(runs.back().Status, '?') << "the read was to stop before the damaged place's end";

    SetUnreadable({});
    auto resumed = Read("dvd+r", " --resume");
    ASSERT_EQ(resumed.Exit, 0) << resumed.Out << resumed.Err;
    // The exact reads depend on that moment too, so only their range is checked: sector 16 for the
    // volume descriptor, or anything from the start of the damage.
    for (const auto &[lba, count] : ReadsSent(resumed.Err))
        EXPECT_TRUE(lba == 16 || lba >= 100) << "sector " << lba << " was read already";
    ExpectOutputIsTheImage(resumed);
}

// The last session by default, another by number, or every recorded sector: each the disc
// from sector 0 to that session's end, as the state file places it.
TEST_F(CliRead, SessionsAndTheWholeDiscCoverTheirOwnSectors) {
    WriteSourceTree(Dir / "more", {{"three.bin", 300000}});
    ASSERT_EQ(Run("dvd+r", "burn-files " + Quote((Dir / "tree").string())).Exit, 0);
    ASSERT_EQ(Run("dvd+r", "burn-files --append " + Quote((Dir / "more").string())).Exit, 0);
    std::smatch m;
    std::string state = ReadAll(StateFile());
    ASSERT_TRUE(
        std::regex_search(state, m,
                          std::regex("track 0 ([0-9]+) closed size=([0-9]+)\nsession closed\ntrack "
                                     "([0-9]+) ([0-9]+) closed size=([0-9]+)")))
        << state;
    // As used here, a track line gives the start, the sectors written and, after size=, the length
    // of the track. A second track at 1000 with 200 written and size=208 would end its session's
    // image at sector 1200 and the whole disc at 1208.
    const size_t first = std::stoul(m[1]), second = std::stoul(m[3]),
                 secondWritten = std::stoul(m[4]);
    const size_t end = second + std::stoul(m[5]);
    // All four reads share one output file, hence --force and the copy returned before the next
    // read. EXPECT is used because ASSERT cannot return from a function with a value.
    auto read = [&](const std::string &options) {
        auto r = Run("dvd+r", "read --force " + Quote(Output.string()) + options);
        EXPECT_EQ(r.Exit, 0) << options << r.Out << r.Err;
        return ReadAll(Output);
    };
    std::string whole = read(" --whole"), last = read(""), one = read(" --session 1"),
                two = read(" --session 2");
    ASSERT_EQ(whole.size(), end * Sector);
    EXPECT_EQ(one, whole.substr(0, first * Sector));
    ASSERT_EQ(last.size(), (second + secondWritten) * Sector);
    // Sector 16 on: the second session's volume descriptors, where readers look for them.
    EXPECT_EQ(last.substr(16 * Sector, 2 * Sector),
              whole.substr((second + 16) * Sector, 2 * Sector));
    // The sectors before the descriptors, and everything from the end of the first session on,
    // must come from the disc unchanged.
    EXPECT_EQ(last.substr(0, 16 * Sector), whole.substr(0, 16 * Sector));
    EXPECT_EQ(last.substr(first * Sector),
              whole.substr(first * Sector, last.size() - first * Sector));
    EXPECT_EQ(two, last);
}

// A disc of two sessions: the default read is an image that readers no one here wrote list
// whole, with every file's bytes, and the space between the sessions is neither read nor
// counted as unreadable, so that a resume has nothing more to do there.
class CliReadSessions : public CliRead, public ::testing::WithParamInterface<const char *> {};

TEST_P(CliReadSessions, TheImageHoldsEverySessionAndTheGapsAreNoDamage) {
    const std::string medium = GetParam();
    WriteSourceTree(Dir / "more", {{"three.bin", 70000}});
    ASSERT_EQ(Run(medium, "burn-files " + Quote((Dir / "tree").string())).Exit, 0);
    ASSERT_EQ(Run(medium, "burn-files --append " + Quote((Dir / "more").string())).Exit, 0);
    auto r = Read(medium);
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    std::string listing;
    ASSERT_TRUE(RunCommand("isoinfo -R -f -i " + Quote(Output.string()), &listing));
    // The newline pins the end of the path, so a longer name that merely begins the same does not
    // count.
    for (const char *file : {"/tree/a/one.bin", "/tree/two.bin", "/more/three.bin"})
        EXPECT_NE(listing.find(std::string(file) + "\n"), std::string::npos) << file << listing;
    const fs::path out = Dir / "extracted";
    // isoinfo has shown only the names; extracting with osirrox gives the contents to compare. Its
    // error output is merged in so that a failure can show it.
    ASSERT_TRUE(RunCommand("osirrox -indev " + Quote(Output.string()) + " -extract / " +
                               Quote(out.string()) + " 2>&1",
                           &listing))
        << listing;
    for (const char *file : {"tree/a/one.bin", "tree/two.bin", "more/three.bin"})
        EXPECT_EQ(ReadAll(out / file), ReadAll(Dir / file)) << file;

    // One bad sector in the first session makes the program leave a map, which can then be
    // examined for the gap.
    SetUnreadable({{20, 1, '-'}});
    auto whole = Read(medium, " --whole --force");
    EXPECT_NE(whole.Out.find("Unreadable sectors: 1 "), std::string::npos) << whole.Out;
    const std::vector<TRun> map = ParseMap(ReadAll(MapFile()));
    // A single run that is not '+' means the gap is marked as finished; as '-' or '?' it would be
    // a second one, and the resume would try it.
    EXPECT_EQ(
        std::count_if(map.begin(), map.end(), [](const TRun &run) { return run.Status != '+'; }), 1)
        << ReadAll(MapFile());
    SetUnreadable({});
    auto resumed = Read(medium, " --whole --resume");
    ASSERT_EQ(resumed.Exit, 0) << resumed.Out << resumed.Err;
    const std::vector<std::pair<uint32_t, uint32_t>> wanted{{20, 1}};
    EXPECT_EQ(ReadsSent(resumed.Err), wanted) << resumed.Err;
    EXPECT_FALSE(fs::exists(MapFile()));
}

INSTANTIATE_TEST_SUITE_P(Cli, CliReadSessions, ::testing::Values("cd-r", "dvd+r"),
                         [](const ::testing::TestParamInfo<const char *> &p) {
                             // Test names may hold only letters, digits and underscores, so "cd-r"
                             // and "dvd+r" cannot serve as they are. The first letter tells these
                             // two apart; another medium beginning with d would get a duplicate
                             // name.
                             return std::string(p.param[0] == 'c' ? "CdR" : "DvdPlusR");
                         });

// Each refusal comes before any sector is read, and an existing file stays as it was.
TEST_F(CliRead, RefusesWhatItCannotReadOrWrite) {
    Burn("dvd+r");
    // This file has no map beside it, so it serves both as the output that must not be replaced
    // and as the image that cannot be resumed.
    std::ofstream(Dir / "kept.iso") << "keep me";
    const struct {
        const char *Name;
        std::string Arguments;
        std::string Error;
    } cases[] = {
        {"OutputExists", Quote((Dir / "kept.iso").string()),
         (Dir / "kept.iso").string() + " exists: give --force to replace it"},
        {"NoOutputToResume", Quote(Output.string()) + " --resume",
         "There is no image " + Output.string() + " to continue"},
        {"NoMapToResume", Quote((Dir / "kept.iso").string()) + " --resume",
         "There is no map " + (Dir / "kept.iso").string() + ".map to continue from"},
        {"NoSuchSession", Quote(Output.string()) + " --session 2",
         "The disc holds no session 2 (it has 1)"},
    };
    for (const auto &c : cases) {
        auto r = Run("dvd+r", "--trace read " + c.Arguments);
        EXPECT_EQ(r.Exit, 1) << c.Name;
        EXPECT_NE(r.Err.find("Reading done with error (" + c.Error + ").\n"), std::string::npos)
            << c.Name << ": " << r.Err;
        for (const auto &[lba, count] : ReadsSent(r.Err))
            EXPECT_EQ(lba, 16u) << c.Name << ": only the volume descriptor may be read";
        EXPECT_EQ(ReadAll(Dir / "kept.iso"), "keep me") << c.Name;
        EXPECT_FALSE(fs::exists(Output)) << c.Name;
    }
    // A second disc file that no burn has touched stands for the blank disc, since disc.img
    // already holds a session.
    auto blank = RunCli(
        "--drive " + Quote(Disc("dvd-r", "blank.img")) + " read " + Quote(Output.string()), Dir);
    EXPECT_EQ(blank.Exit, 1);
    EXPECT_NE(blank.Err.find("Reading done with error (The disc holds no session to read).\n"),
              std::string::npos)
        << blank.Err;
    // This read passes no --force, so it succeeds only if none of the refusals above left an
    // output behind.
    auto forced = Read("dvd+r", "");
    ASSERT_EQ(forced.Exit, 0) << forced.Err;
    // The old output is now longer than the image, so writing over it without cutting it to length
    // would leave the junk at the end and fail the comparison.
    std::ofstream(Output, std::ios::app) << "junk past the image";
    auto again = Run("dvd+r", "read --force " + Quote(Output.string()));
    ASSERT_EQ(again.Exit, 0) << again.Err;
    ExpectOutputIsTheImage(again);
}

} // namespace
