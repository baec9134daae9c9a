// plivanto-cli --json: every command's stdout is JSON lines and nothing else, ending with one
// result that agrees with the exit code and with what the human output says.
#include "case_name.h"
#include "cli_runner.h"
#include "test_image.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
// Runs the program with --json and holds its stdout to a strict shape: one JSON object per line,
// closed by a single result. ParseLines turns the captured output into objects, WellFormed
// compares the last one with the exit code and stderr, and OfType picks out progress or data
// objects for closer checks. A table covers the commands in success and failure, and the tests
// after it look closely at burns, two of them by repeating the burn without --json on a second
// disc file.
constexpr int64_t ImageSize = 3 * 65536 + 5000;

struct TJsonRun {
    TCliResult Cli;
    // The objects in stream order, up to the first line that was refused.
    std::vector<json> Objects;
    std::string Unparsed; // the first line that is not a JSON object, if any
};

// Reading stops at the first line that is not an object with a string type, so later lines are not
// in Objects.
TJsonRun ParseLines(const TCliResult &cli) {
    TJsonRun run{cli, {}, ""};
    std::istringstream out(cli.Out);
    for (std::string line; std::getline(out, line);) {
        // The last argument turns exceptions off; a syntax error gives a discarded value instead.
        json object = json::parse(line, nullptr, false);
        // The order of the tests matters: indexing an array or a number with a key throws, so the
        // object check comes first. A missing type is inserted as null by operator[] and then
        // fails the string check.
        if (object.is_discarded() || !object.is_object() || !object["type"].is_string()) {
            run.Unparsed = line;
            break;
        }
        run.Objects.push_back(object);
    }
    return run;
}

// The stream is JSON objects alone, each with its type, and the last of them, and only it,
// is the result: with the exit code, and the error text that stderr shows too on a failure.
::testing::AssertionResult WellFormed(const TJsonRun &run, const std::string &command) {
    // Adds both streams to each message, because a bare "false" from EXPECT_TRUE would not show
    // what the program printed.
    auto failure = [&](const std::string &what) {
        return ::testing::AssertionFailure() << what << "\nstdout:\n"
                                             << run.Cli.Out << "stderr:\n"
                                             << run.Cli.Err;
    };
    if (!run.Unparsed.empty())
        return failure("not a JSON object with a type: " + run.Unparsed);
    // The empty check must come first, as back() needs at least one element. The type can be read
    // without a check because ParseLines lets in no object without one.
    if (run.Objects.empty() || run.Objects.back()["type"] != "result")
        return failure("no result last");
    // Written as i + 1 < size() so the last object is left out without subtracting from an
    // unsigned size.
    for (size_t i = 0; i + 1 < run.Objects.size(); ++i)
        if (run.Objects[i]["type"] == "result")
            return failure("a result before the last object");
    const json &result = run.Objects.back();
    // Both exit_code and ok are held against the real exit status, so a result saying ok with exit
    // code 1 fails even if its two fields agree with each other.
    if (result["exit_code"] != run.Cli.Exit || result["ok"] != (run.Cli.Exit == 0) ||
        result["command"] != command)
        return failure("the result does not match the run: " + result.dump());
    // On success the error field must be there as null, not as an empty string.
    if (run.Cli.Exit == 0)
        return result["error"].is_null() ? ::testing::AssertionSuccess()
                                         : failure("an error on success");
    if (!result["error"].is_string() || result["error"].get<std::string>().empty())
        return failure("a failure without its error text");
    // A substring search, since stderr may put a prefix before the text or hold other lines such
    // as a trace.
    if (run.Cli.Err.find(result["error"].get<std::string>()) == std::string::npos)
        return failure("stderr does not say the result's error");
    return ::testing::AssertionSuccess();
}

// Returns copies in stream order, and an empty vector when the type does not occur.
std::vector<json> OfType(const TJsonRun &run, const std::string &type) {
    std::vector<json> found;
    for (const json &object : run.Objects)
        if (object["type"] == type)
            found.push_back(object);
    return found;
}

class CliJson : public CliTest {
  protected:
    fs::path Image, Tree;

    void SetUp() override {
        // The base class goes first, because the paths below are built from Dir.
        CliTest::SetUp();
        // 201608 bytes are 98 full sectors of 2048 bytes and 904 bytes more, so the image ends
        // inside a sector.
        Image = WriteImage(Dir / "image.iso", ImageSize);
        Tree = Dir / "tree";
        fs::create_directories(Tree / "docs");
        std::ofstream(Tree / "docs" / "readme.txt") << "read me\n";
    }

    // {disc}, {img}, {tree} and {dir} in the arguments replaced by this test's.
    std::string Expand(std::string args, const std::string &medium) const {
        // The braces are escaped because they are repetition marks in a regular expression. {dir}
        // is the one word put in without quotes, so that a row can append a file name, as in
        // {dir}/out.iso.
        const std::pair<const char *, std::string> words[] = {{"\\{disc\\}", Quote(Disc(medium))},
                                                              {"\\{img\\}", Quote(Image.string())},
                                                              {"\\{tree\\}", Quote(Tree.string())},
                                                              {"\\{dir\\}", Dir.string()}};
        for (const auto &[word, value] : words)
            args = std::regex_replace(args, std::regex(word), value);
        return args;
    }

    // The setup text is shell code for the same command, used to set limits before the program
    // starts.
    TJsonRun Json(const std::string &args, const std::string &setup = "") {
        return ParseLines(RunCli("--json " + args, Dir, "", setup));
    }
};

struct TCommandCase {
    const char *Name;
    // Needed in each row, even one without {disc}, because Expand asks for the disc's address in
    // any case.
    const char *Medium;
    const char *Before;  // a command run first, without --json ("" for none)
    const char *Args;    // after --json
    const char *Command; // the result's command ("" for none)
    int Exit;
    const char *Data; // the type of the data object the command prints, or ""
};
void PrintTo(const TCommandCase &c, std::ostream *os) { *os << c.Name; }

class CliJsonCommands : public CliJson, public ::testing::WithParamInterface<TCommandCase> {};
} // namespace

TEST_P(CliJsonCommands, PrintJsonLinesEndingInTheirResult) {
    const TCommandCase &c = GetParam();
    if (*c.Before != '\0') {
        // Has to succeed, or the command under test would meet a disc in the wrong state and fail
        // for another reason.
        ASSERT_EQ(RunCli(Expand(c.Before, c.Medium), Dir).Exit, 0);
    }
    // Expanded with the same medium as the command before it, so both runs address the same disc.
    TJsonRun run = Json(Expand(c.Args, c.Medium));
    EXPECT_EQ(run.Cli.Exit, c.Exit) << run.Cli.Err;
    EXPECT_TRUE(WellFormed(run, c.Command));
    // Exactly one data object is wanted; a row with an empty type makes no claim about other
    // objects.
    if (*c.Data != '\0') {
        EXPECT_EQ(OfType(run, c.Data).size(), 1u) << run.Cli.Out;
    }
}

// Exit code 1 marks an operation that failed and 2 a command line that was refused; both still owe
// a result. Where no valid command was recognised, the result carries an empty command name. Rows
// that read, verify, erase, list or close a written disc first fill it through the Before command.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliJsonCommands,
    ::testing::Values(
        TCommandCase{"Drives", "cd-r", "", "--drive {disc} drives", "drives", 0, "drives"},
        TCommandCase{"Info", "cd-r", "", "--drive {disc} info", "info", 0, "info"},
        TCommandCase{"Speeds", "dvd+r", "", "--drive {disc} speeds", "speeds", 0, "speeds"},
        TCommandCase{"Eject", "dvd+rw", "", "--drive {disc} eject", "eject", 0, ""},
        TCommandCase{"Burn", "dvd+r", "", "--drive {disc} burn {img}", "burn", 0, ""},
        TCommandCase{"BurnFiles", "cd-r", "", "--drive {disc} burn-files {tree}", "burn-files", 0,
                     ""},
        TCommandCase{"Mkiso", "cd-r", "", "mkiso {dir}/out.iso {tree}", "mkiso", 0, ""},
        TCommandCase{"Erase", "cd-rw", "--drive {disc} burn {img}", "--drive {disc} erase --quick",
                     "erase", 0, ""},
        TCommandCase{"Verify", "dvd+rw", "--drive {disc} burn {img}", "--drive {disc} verify {img}",
                     "verify", 0, ""},
        TCommandCase{"Read", "dvd+r", "--drive {disc} burn {img}",
                     "--drive {disc} read {dir}/copy.iso", "read", 0, ""},
        TCommandCase{"Close", "dvd+r", "--drive {disc} burn {img}", "--drive {disc} close", "close",
                     0, "close"},
        TCommandCase{"Ls", "cd-r", "--drive {disc} burn-files {tree}", "--drive {disc} ls", "ls", 0,
                     "files"},
        TCommandCase{"BurnMissingImage", "dvd+r", "", "--drive {disc} burn {dir}/no.iso", "burn", 1,
                     ""},
        TCommandCase{"BurnFilesMissingPath", "dvd+r", "", "--drive {disc} burn-files {dir}/none",
                     "burn-files", 1, ""},
        TCommandCase{"MkisoMissingPath", "cd-r", "", "mkiso {dir}/out.iso {dir}/none", "mkiso", 1,
                     ""},
        TCommandCase{"EraseWriteOnce", "cd-r", "", "--drive {disc} erase", "erase", 1, ""},
        TCommandCase{"VerifyMissingImage", "dvd+rw", "", "--drive {disc} verify {dir}/no.iso",
                     "verify", 1, ""},
        TCommandCase{"ReadBlank", "dvd+r", "", "--drive {disc} read {dir}/copy.iso", "read", 1, ""},
        TCommandCase{"LsBlank", "cd-r", "", "--drive {disc} ls", "ls", 1, ""},
        TCommandCase{"NoSuchDrive", "cd-r", "", "--drive 25 info", "info", 2, ""},
        TCommandCase{"BurnWithoutImage", "cd-r", "", "--drive {disc} burn", "burn", 2, ""},
        TCommandCase{"BadSpeed", "cd-r", "", "--drive {disc} burn --speed 99x {img}", "burn", 2,
                     ""},
        TCommandCase{"UnknownCommand", "cd-r", "", "burnx", "", 2, ""},
        TCommandCase{"NoCommand", "cd-r", "", "", "", 2, ""}),
    TCaseName());

// The stream of a burn read to its end: progress while it writes, with the sectors never
// going back, then the result of the burn that the human output reports as "Write done.".
TEST_F(CliJson, BurnStreamEndsInTheResultTheHumanOutputGives) {
    // 6291456 bytes, which is 3072 sectors, the total that each progress object must give.
    const int64_t size = 6 << 20;
    Image = WriteImage(Dir / "large.iso", size);
    TJsonRun run =
        Json("--drive " + Quote(Disc("dvd+r")) + " burn --speed 2x " + Quote(Image.string()));
    // An assertion that stops the test, since the code below reads the last object as the result.
    ASSERT_TRUE(WellFormed(run, "burn"));
    std::vector<json> progress = OfType(run, "progress");
    ASSERT_FALSE(progress.empty()) << run.Cli.Out;
    EXPECT_EQ(progress.front()["phase"], "writing") << run.Cli.Out;
    int64_t done = 0;
    for (const json &p : progress) {
        EXPECT_EQ(p["total_sectors"], size / 2048) << p;
        // Equal values are allowed, so two reports may come without a sector written between them.
        EXPECT_GE(p["done_sectors"].get<int64_t>(), done) << p;
        done = p["done_sectors"];
    }
    // disc.img is the file behind the address used above, so this checks the written data and not
    // just the report.
    EXPECT_TRUE(DiscHoldsImage(ReadBytes(Dir / "disc.img"), size));

    // A separate disc file, because DVD+R is write-once and the first burn has already used the
    // other.
    auto human = RunCli(
        "--drive " + Quote(Disc("dvd+r", "human.img")) + " burn " + Quote(Image.string()), Dir);
    EXPECT_EQ(human.Exit, run.Cli.Exit);
    EXPECT_NE(human.Out.find("\nWrite done.\n"), std::string::npos) << human.Out;
    const json &result = run.Objects.back();
    EXPECT_TRUE(result["ok"].get<bool>());
    // Both runs burn the same image, so the digest in the JSON result must appear unchanged in the
    // human output.
    EXPECT_NE(human.Out.find("SHA-256 of the image: " + result["image_sha256"].get<std::string>()),
              std::string::npos)
        << result;
    EXPECT_GT(result["average_speed_kbs"].get<int64_t>(), 0) << result;
    EXPECT_TRUE(result["min_buffer_fill"].is_number()) << result;
    EXPECT_TRUE(result["sense"].is_null()) << result;
}

// A write the drive fails (the recorder's disc file outgrows a file-size limit: MEDIUM ERROR
// 3/0C/00): the result carries the error text that the human line shows, and the sense.
TEST_F(CliJson, FailedBurnGivesItsErrorAndSense) {
    // A write past the limit normally kills the process with SIGXFSZ. An ignored signal stays
    // ignored in the program the shell starts, so the write returns an error instead. The limit of
    // 100 blocks is 51200 or 102400 bytes, depending on the shell's block size, and both are below
    // the 201608 bytes of the image.
    const std::string limit = "trap '' XFSZ; ulimit -f 100;";
    const std::string burn = " burn " + Quote(Image.string());
    // The trace puts the failing command's sense on stderr, where it can be compared with the one
    // in the result.
    TJsonRun run = Json("--trace --drive " + Quote(Disc("dvd+r")) + burn, limit);
    ASSERT_TRUE(WellFormed(run, "burn"));
    EXPECT_EQ(run.Cli.Exit, 1);
    EXPECT_NE(run.Cli.Err.find("-> check 03/0c/00"), std::string::npos) << run.Cli.Err;
    const json &result = run.Objects.back();
    // Compared as a whole object, so an extra field would fail as well; 0x0c is the number 12 in
    // the JSON.
    EXPECT_EQ(result["sense"], json({{"key", 3}, {"asc", 0x0c}, {"ascq", 0}})) << result;

    // The same limit on a fresh disc file, so both outputs describe the same kind of failure.
    auto human = RunCli("--drive " + Quote(Disc("dvd+r", "human.img")) + burn, Dir, "", limit);
    EXPECT_EQ(human.Exit, 1);
    EXPECT_NE(human.Err.find("Write done with error (" + result["error"].get<std::string>() + ")."),
              std::string::npos)
        << human.Err << result;
}

// The human lines of a burn go nowhere with --json: stdout holds what a script parses.
TEST_F(CliJson, HumanLinesStayOffStdout) {
    TJsonRun run = Json("--drive " + Quote(Disc("cd-r")) + " burn --speed 64x --cache 4096 " +
                        Quote(Image.string()));
    ASSERT_TRUE(WellFormed(run, "burn"));
    // Searched in all of stdout, so these words may not turn up inside a JSON string either.
    for (const char *human : {"Write done.", "Writing ISO image", "SHA-256", "Average speed"})
        EXPECT_EQ(run.Cli.Out.find(human), std::string::npos) << human;
    // The warning about the cache size still has to reach the user, by way of stderr.
    EXPECT_NE(run.Cli.Err.find("--cache 4096 is more than the cache can hold"), std::string::npos)
        << run.Cli.Err;
}
