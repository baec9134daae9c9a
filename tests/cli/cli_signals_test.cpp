// plivanto-cli under the signals a burn meets besides Ctrl-C: a kill, a closed terminal, a
// reader that stops reading; and Ctrl-C pressed again while the abort runs.
#include "case_name.h"
#include "cli_runner.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <csignal>

namespace fs = std::filesystem;

namespace {
constexpr int64_t SmallImage = 3 * 65536 + 5000;
constexpr int64_t LargeImage = 24 << 20;

class CliSignals : public CliTest {
  protected:
    fs::path Image(int64_t size) { return WriteImage(Dir / "image.iso", size); }

    // A 1x burn of a write-once disc, started in the background.
    std::vector<std::string> Burn(const fs::path &image) {
        return {"--trace", "--drive", Disc("dvd+r"), "burn", "--speed", "1x", image.string()};
    }

    std::string State() { return ReadAll(Dir / "disc.img.state"); }
};

struct TSignalCase {
    const char *Name;
    int Signal;
};
void PrintTo(const TSignalCase &c, std::ostream *os) { *os << c.Name; }

class CliAbortSignals : public CliSignals, public ::testing::WithParamInterface<TSignalCase> {};
} // namespace

TEST_P(CliAbortSignals, AbortTheBurnAndCloseTheDisc) {
    TBackgroundCli cli(Burn(Image(LargeImage)), Dir);
    ASSERT_TRUE(cli.Spawned);
    // The phase shows while the drive is still being prepared; a stop then leaves the disc
    // blank and unclosed. The signal must meet the burn once data has reached the disc.
    ASSERT_TRUE(cli.WaitForError("scsi: WRITE(10)"));
    cli.Signal(GetParam().Signal);
    auto r = cli.Wait();
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    EXPECT_NE(r.Err.find("Write done with error (Aborted by user)."), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("scsi: CLOSE TRACK/SESSION 5b 00 02 "), std::string::npos)
        << r.Err; // CLOSE SESSION
    EXPECT_NE(State().find("session closed"), std::string::npos) << State();
    for (const char *phase : {"ABORTING", "CLOSING"})
        for (const std::string &line : PhaseLines(r.Out, phase)) {
            EXPECT_EQ(line.find("KB/s"), std::string::npos) << line;
            EXPECT_EQ(line.find("ETA"), std::string::npos) << line;
        }
}

INSTANTIATE_TEST_SUITE_P(Cli, CliAbortSignals,
                         ::testing::Values(TSignalCase{"Terminate", SIGTERM},
                                           TSignalCase{"HangUp", SIGHUP}),
                         TCaseName());

// Started with nohup: a hang-up is meant to leave the burn running.
TEST_F(CliSignals, HangUpIgnoredOnEntryStaysIgnored) {
    fs::path image = Image(SmallImage);
    TBackgroundCli cli(Burn(image), Dir, {SIGINT, SIGHUP});
    ASSERT_TRUE(cli.Spawned);
    ASSERT_TRUE(cli.WaitForOutput("Writing ISO image to disc"));
    cli.Signal(SIGHUP);
    auto r = cli.Wait();
    EXPECT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_TRUE(DiscHoldsImage(ReadBytes(Dir / "disc.img"), SmallImage));
}

TEST_F(CliSignals, OutputToAClosedPipeDoesNotStopTheBurn) {
    fs::path image = Image(SmallImage), exit = Dir / "exit.txt";
    std::string cmd = "(" + Quote(PLIVANTO_CLI) + " --drive " + Quote(Disc("dvd+r")) +
                      " burn --speed 1x " + Quote(image.string()) + " 2>" +
                      Quote((Dir / "stderr.txt").string()) + "; echo $? >" + Quote(exit.string()) +
                      ") | head -c1 >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (int i = 0; i < 6000 && ReadAll(exit).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadAll(exit), "0\n") << ReadAll(Dir / "stderr.txt");
    EXPECT_TRUE(DiscHoldsImage(ReadBytes(Dir / "disc.img"), SmallImage));
    EXPECT_NE(State().find("session closed"), std::string::npos) << State();
}

TEST_F(CliSignals, SecondInterruptSaysWhatItWaitsForAndAThirdQuits) {
    TBackgroundCli cli(Burn(Image(LargeImage)), Dir);
    ASSERT_TRUE(cli.Spawned);
    ASSERT_TRUE(cli.WaitForOutput("WRITING"));
    cli.Interrupt();
    // At 1x the drive takes seconds to write out its buffer before the track is closed.
    ASSERT_TRUE(cli.WaitForOutput("CLOSING TRACK"));
    cli.Interrupt();
    EXPECT_TRUE(cli.WaitForError("waiting for the drive to"));
    cli.Interrupt();
    auto r = cli.Wait();
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    EXPECT_NE(r.Err.find("Ctrl-C again quits at once"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("Write done"), std::string::npos) << r.Err;
}
