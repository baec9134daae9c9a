// plivanto-cli burn and burn-files to several drives: one image to every named recorder,
// a progress line (or JSON object) per drive, a table of outcomes, and an exit code that is 0
// only when every drive succeeded.
#include "cli_runner.h"
#include "test_image.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
// 5245880 bytes are 2561 whole sectors of 2048 bytes and 952 bytes more, so the image ends partway
// through a sector.
constexpr int64_t ImageSize = 5 * 1048576 + 3000;
// The order decides which disc a test closes beforehand: Drives[0] is a cd-r and Drives[1] a
// dvd+r, both write-once.
const char *const Media[] = {"cd-r", "dvd+r", "dvd-r", "bd-r", "bd-re"};

// Drives and DiscFile share their index: Drives[i] is the address passed to --drive, and
// DiscFile(i) is the host file where a test looks for what that drive wrote. Code that fills
// Drives by hand must keep the two in step.
class CliMultiBurn : public CliTest {
  protected:
    fs::path Image;
    std::vector<std::string> Drives;

    void SetUp() override {
        CliTest::SetUp();
        Image = WriteImage(Dir / "image.iso", ImageSize);
    }

    fs::path DiscFile(size_t i) const { return Dir / ("disc" + std::to_string(i) + ".img"); }

    // Files are numbered from 0 on each call, so call it once, on an empty list: a second call
    // would name disc0.img again. Media repeat in a cycle once n passes the length of the list.
    void AddDrives(size_t n) {
        for (size_t i = 0; i < n; ++i)
            Drives.push_back(Disc(Media[i % std::size(Media)], DiscFile(i).filename().string()));
    }

    // Every option starts with a space, so the result can follow a command word or a quoted path
    // directly, as in "info" + DriveArgs().
    std::string DriveArgs() const {
        std::string args;
        for (const std::string &d : Drives)
            args += " --drive " + Quote(d);
        return args;
    }

    // The false argument turns exceptions off: a line that is not JSON becomes a discarded value
    // in the list instead of throwing here.
    static std::vector<json> Lines(const std::string &out) {
        std::vector<json> objects;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            objects.push_back(json::parse(line, nullptr, false));
        return objects;
    }
};

class CliMultiBurnCount : public CliMultiBurn, public ::testing::WithParamInterface<size_t> {};
} // namespace

TEST_P(CliMultiBurnCount, BurnsAndVerifiesEveryDriveWithAnObjectPerDrive) {
    AddDrives(GetParam());
    auto r = RunCli("--json burn " + Quote(Image.string()) + DriveArgs() + " --verify", Dir);
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    std::vector<json> objects = Lines(r.Out);
    // Calling back() on an empty vector is undefined, so the test must stop here if nothing was
    // printed.
    ASSERT_FALSE(objects.empty());
    const json &result = objects.back();
    ASSERT_EQ(result["type"], "result") << r.Out;
    EXPECT_TRUE(result["ok"].get<bool>());
    const std::string imageSha = result["image_sha256"].get<std::string>();
    // The loop below indexes this array by drive, so a wrong length has to end the test first.
    ASSERT_EQ(result["drives"].size(), Drives.size()) << result.dump();
    // A drive may report progress many times; the set keeps one entry for each address seen.
    std::set<std::string> progressDrives;
    for (const json &o : objects)
        if (o["type"] == "progress")
            progressDrives.insert(o["drive"].get<std::string>());
    for (size_t i = 0; i < Drives.size(); ++i) {
        SCOPED_TRACE(Drives[i]);
        // Results are matched by position, so they must come in the order of the --drive options.
        const json &d = result["drives"][i];
        EXPECT_EQ(d["drive"], Drives[i]);
        EXPECT_TRUE(d["ok"].get<bool>()) << d.dump();
        EXPECT_TRUE(d["error"].is_null());
        EXPECT_EQ(d["verify"], "ok");
        // Both hashes are the program's own report; the comparison of the disc file's bytes below
        // checks the burn independently of them.
        EXPECT_EQ(d["disc_sha256"], imageSha);
        EXPECT_TRUE(d["average_speed_kbs"].is_number());
        EXPECT_TRUE(progressDrives.count(Drives[i]));
        EXPECT_TRUE(DiscHoldsImage(ReadBytes(DiscFile(i)), ImageSize));
    }
}

// Two drives are a cd-r and a dvd+r; four add a dvd-r and a bd-r, so each run mixes media.
INSTANTIATE_TEST_SUITE_P(Cli, CliMultiBurnCount, ::testing::Values(2, 4));

// The drive with a closed disc is refused before a word of data; the others burn; the table
// says which is which, and the run fails.
TEST_F(CliMultiBurn, AClosedDiscIsRefusedAndTheOthersAreBurned) {
    AddDrives(3);
    // A run of its own closes the middle disc, so that the refused drive has a working one on
    // either side.
    ASSERT_EQ(
        RunCli("--drive " + Quote(Drives[1]) + " burn --finalize " + Quote(Image.string()), Dir)
            .Exit,
        0);
    auto r = RunCli("burn " + Quote(Image.string()) + DriveArgs(), Dir);
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    EXPECT_NE(r.Err.find(Drives[1] + ": Write ISO image failed: "), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("closed"), std::string::npos) << r.Err;
    // Disc 1 is left out because it already holds the image from the finalizing burn.
    for (size_t i : {0, 2}) {
        EXPECT_NE(r.Out.find(Drives[i] + ": Write done."), std::string::npos) << r.Out;
        EXPECT_TRUE(DiscHoldsImage(ReadBytes(DiscFile(i)), ImageSize));
    }
    EXPECT_NE(r.Out.find("Drive"), std::string::npos);
    std::vector<std::string> outcomes;
    for (const std::string &d : Drives) {
        // A table row is the address at the start of a line followed by two spaces, where a
        // message has a colon after the address. The last match is taken, and the stream then
        // skips the padding to the outcome word.
        size_t at = r.Out.rfind('\n' + d + "  ");
        ASSERT_NE(at, std::string::npos) << r.Out;
        std::istringstream row(r.Out.substr(at + 1 + d.size()));
        std::string outcome;
        row >> outcome;
        outcomes.push_back(outcome);
    }
    EXPECT_EQ(outcomes, (std::vector<std::string>{"done", "failed", "done"})) << r.Out;
}

TEST_F(CliMultiBurn, TheJsonResultTellsEachDriveAndTheFirstFailure) {
    AddDrives(2);
    ASSERT_EQ(
        RunCli("--drive " + Quote(Drives[0]) + " burn --finalize " + Quote(Image.string()), Dir)
            .Exit,
        0);
    auto r = RunCli("--json burn " + Quote(Image.string()) + DriveArgs(), Dir);
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    const json result = Lines(r.Out).back();
    EXPECT_EQ(result["ok"], false);
    EXPECT_EQ(result["exit_code"], 1);
    const std::string error = result["error"].get<std::string>();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind(Drives[0] + ": ", 0), 0u) << error;
    EXPECT_NE(r.Err.find(error), std::string::npos) << r.Err;
    ASSERT_EQ(result["drives"].size(), 2u) << result.dump();
    EXPECT_EQ(result["drives"][0]["ok"], false);
    EXPECT_NE(result["drives"][0]["error"].get<std::string>().find("closed"), std::string::npos);
    EXPECT_EQ(result["drives"][1]["ok"], true);
    // No --verify was given, so the field is null rather than a verdict.
    EXPECT_TRUE(result["drives"][1]["verify"].is_null());
    EXPECT_TRUE(DiscHoldsImage(ReadBytes(DiscFile(1)), ImageSize));
}

// Each drive closes its session as after an abort of a burn to it alone.
TEST_F(CliMultiBurn, InterruptAbortsEveryDrive) {
    for (size_t i = 0; i < 2; ++i)
        Drives.push_back(Disc("dvd+r", DiscFile(i).filename().string()));
    // The lowest speed leaves the most time between the first byte on disc and the end of the
    // burn, which is where the interrupt has to land.
    TBackgroundCli cli(
        {"burn", "--speed", "1x", Image.string(), "--drive", Drives[0], "--drive", Drives[1]}, Dir);
    ASSERT_TRUE(cli.Spawned);
    // Data has reached both discs: a stop before that leaves a disc blank and unclosed.
    for (size_t i = 0; i < Drives.size(); ++i) {
        bool writing = false;
        // Up to 6000 waits of 10 ms give each drive about a minute to begin.
        for (int n = 0; n < 6000 && !writing; ++n) {
            std::error_code ec;
            // For a file that does not exist yet file_size returns the largest value, which is
            // above 0, so the error code must be checked too.
            writing = fs::file_size(DiscFile(i), ec) > 0 && !ec;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(writing) << Drives[i] << " never wrote";
    }
    cli.Interrupt();
    auto r = cli.Wait();
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    for (size_t i = 0; i < Drives.size(); ++i) {
        EXPECT_NE(r.Err.find(Drives[i] + ": Write done with error (Aborted by user)."),
                  std::string::npos)
            << r.Err;
        EXPECT_FALSE(DiscHoldsImage(ReadBytes(DiscFile(i)), ImageSize));
        const std::string state = ReadAll(fs::path(DiscFile(i).string() + ".state"));
        EXPECT_NE(state.find("session closed"), std::string::npos) << state;
    }
}

// The data disc is laid out once; every drive burns it and reads its files back.
TEST_F(CliMultiBurn, BurnFilesWritesTheSameDataDiscToEveryDrive) {
    AddDrives(3);
    fs::create_directories(Dir / "tree" / "docs");
    std::ofstream(Dir / "tree" / "docs" / "readme.txt") << "read me\n";
    auto r = RunCli(
        "--json burn-files " + Quote((Dir / "tree").string()) + DriveArgs() + " --verify", Dir);
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    const json result = Lines(r.Out).back();
    ASSERT_EQ(result["drives"].size(), 3u) << result.dump();
    for (const json &d : result["drives"])
        EXPECT_EQ(d["verify"], "ok") << d.dump();
    // The media differ, so a later disc file may be longer; only the bytes of the first one must
    // agree.
    const auto first = ReadBytes(DiscFile(0));
    // An empty first disc would make every comparison below succeed.
    EXPECT_GT(first.size(), 0u);
    for (size_t i = 1; i < Drives.size(); ++i) {
        auto disc = ReadBytes(DiscFile(i));
        // The size comes first because std::equal reads as many bytes from disc as first holds.
        EXPECT_TRUE(disc.size() >= first.size() &&
                    std::equal(first.begin(), first.end(), disc.begin()))
            << Drives[i];
    }
}

TEST_F(CliMultiBurn, OnlyTheBurnsTakeSeveralDrives) {
    AddDrives(2);
    auto r = RunCli("info" + DriveArgs(), Dir);
    // Exit code 2 sets a refused command line apart from a failed burn, which gives 1.
    EXPECT_EQ(r.Exit, 2);
    EXPECT_NE(r.Err.find("only burn and burn-files take several --drive"), std::string::npos)
        << r.Err;
}
