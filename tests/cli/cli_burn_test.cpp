// plivanto-cli burn, speeds and eject against a virtual recorder: what reaches the disc file,
// what the tool prints, and the burns it refuses before any write.
#include "cli_runner.h"
#include "media_list.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

namespace fs = std::filesystem;

namespace {
// Each test runs the command line tool as a process of its own, so a disc lives on between runs
// only through the files in Dir: disc.img with the data and disc.img.state beside it. A test
// burns, then reads the disc file or asks a further run for `info`. MakeImage uses one fixed name,
// so a second call in the same test replaces the first image.
class CliBurn : public CliTest {
  protected:
    fs::path MakeImage(int64_t size) { return WriteImage(Dir / "image.iso", size); }

    std::string Info(const std::string &medium) {
        return RunCli("--drive " + Quote(Disc(medium)) + " info", Dir).Out;
    }
};
} // namespace

class CliBurnMedia : public CliBurn, public ::testing::WithParamInterface<TTestMedium> {};

TEST_P(CliBurnMedia, WritesTheImageFromSectorZero) {
    // 201608 bytes are 98 full sectors and 904 bytes more, so the image ends inside a sector and
    // the burn has to cope with a partly filled last one.
    const int64_t size = 3 * 65536 + 5000;
    fs::path image = MakeImage(size);
    auto r =
        RunCli("--drive " + Quote(Disc(GetParam().Name)) + " burn " + Quote(image.string()), Dir);
    // Stops here on failure, with both outputs shown, since the checks below only make sense for a
    // burn that ended well.
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("Writing ISO image to disc ..."), std::string::npos);
    EXPECT_NE(r.Out.find("\nWrite done.\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("Average speed: "), std::string::npos);
    EXPECT_TRUE(DiscHoldsImage(ReadBytes(Dir / "disc.img"), size));
}

INSTANTIATE_TEST_SUITE_P(Cli, CliBurnMedia, ::testing::ValuesIn(WritableMedia), TTestMediumName());

TEST_F(CliBurn, WriteOnceDiscHoldsOneSessionAfterwards) {
    fs::path image = MakeImage(70000);
    ASSERT_EQ(
        RunCli("--drive " + Quote(Disc("dvd+r")) + " burn " + Quote(image.string()), Dir).Exit, 0);
    EXPECT_NE(Info("dvd+r").find("\nsessions: 1\n"), std::string::npos) << Info("dvd+r");

    // The disc now holds data the image cannot overwrite: refused before any write.
    auto again =
        RunCli("--trace --drive " + Quote(Disc("dvd+r")) + " burn " + Quote(image.string()), Dir);
    // Exit code 1 is a burn that was refused or failed; wrong usage gives 2, as the option tests
    // below expect.
    EXPECT_EQ(again.Exit, 1);
    EXPECT_NE(again.Err.find("Write ISO image failed: Cannot write the DVD+R disc: "),
              std::string::npos)
        << again.Err;
    // This proves something only because the run had --trace: without it no command is listed in
    // the error output at all.
    EXPECT_EQ(again.Err.find("scsi: WRITE(10) 2a"), std::string::npos);
}

TEST_F(CliBurn, TestWriteLeavesTheDiscBlank) {
    fs::path image = MakeImage(40000);
    auto r = RunCli(
        "--drive " + Quote(Disc("cd-r")) + " burn --test-write " + Quote(image.string()), Dir);
    ASSERT_EQ(r.Exit, 0) << r.Err;
    // Both sentences are matched as one string, so the note must follow the result directly.
    EXPECT_NE(r.Out.find("Write done.\nTest write: nothing was recorded on the disc.\n"),
              std::string::npos)
        << r.Out;
    EXPECT_NE(Info("cd-r").find("\nsessions: 0\n"), std::string::npos);
    // The disc file may be missing or empty. The order matters: file_size throws for a missing
    // file, and the exists test keeps it from being called then.
    EXPECT_TRUE(!fs::exists(Dir / "disc.img") || fs::file_size(Dir / "disc.img") == 0);

    // Nothing recorded is nothing to read back: the pair is refused before the drive is asked.
    auto both = RunCli("--trace --drive " + Quote(Disc("cd-r")) + " burn --test-write --verify " +
                           Quote(image.string()),
                       Dir);
    EXPECT_EQ(both.Exit, 2) << both.Err;
    EXPECT_NE(both.Err.find("--test-write excludes --verify"), std::string::npos) << both.Err;
    // Looks for the bare prefix, not for WRITE alone: no command of any kind may reach the drive.
    EXPECT_EQ(both.Err.find("scsi: "), std::string::npos) << both.Err;
}

// One error, one line: the component's text with what the program found out about the file.
TEST_F(CliBurn, MissingImageFailsToStartWithOneLine) {
    const std::string image = (Dir / "no.iso").string();
    auto r = RunCli("--drive " + Quote(Disc("dvd+rw")) + " burn " + Quote(image), Dir);
    EXPECT_EQ(r.Exit, 1);
    // Compares the whole error output, so a second line fails the test. For the same reason the
    // run goes without --trace.
    EXPECT_EQ(r.Err, "Write ISO image failed: Error opening file (cannot open the image " + image +
                         ": no such file or directory; check the path)\n");
}

TEST_F(CliBurn, ImageLargerThanTheDiscIsRefusedBeforeAnyWrite) {
    fs::path image = Dir / "big.iso";
    // resize_file works on an existing file only, so an empty one is made first.
    std::ofstream(image).close();
    fs::resize_file(image, 800u * 1024 * 1024); // sparse: never read
    auto r =
        RunCli("--trace --drive " + Quote(Disc("cd-r")) + " burn " + Quote(image.string()), Dir);
    EXPECT_EQ(r.Exit, 1);
    // 800 * 1024 * 1024 bytes / 2048 = 409600 sectors.
    EXPECT_NE(r.Err.find("Write ISO image failed: The image does not fit: it needs 409600 sectors"),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(r.Err.find("scsi: WRITE(10) 2a"), std::string::npos);
    EXPECT_FALSE(fs::exists(Dir / "disc.img"));
}

TEST_F(CliBurn, InterruptAbortsTheBurnOnce) {
    // 24 MiB at 1x (1,385 KB/s for a DVD) is nominally some 18 seconds of writing, which leaves
    // time to interrupt it.
    fs::path image = MakeImage(24 << 20);
    TBackgroundCli cli({"--drive", Disc("dvd+rw"), "burn", "--speed", "1x", image.string()}, Dir);
    ASSERT_TRUE(cli.Spawned);
    // Waits for the writing phase, so that the interrupt meets a burn under way and not a program
    // still starting.
    ASSERT_TRUE(cli.WaitForOutput("WRITING"));
    cli.Interrupt();
    // A second interrupt right after the first must not cut the tool off before it has reported
    // the abort and ended with its own exit code.
    cli.Interrupt();
    auto r = cli.Wait();
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    EXPECT_NE(r.Err.find("Write done with error (Aborted by user)."), std::string::npos) << r.Err;
}

TEST_F(CliBurn, ASecondBurnFindsTheDriveInUseWhileTheFirstWrites) {
    fs::path image = MakeImage(24 << 20);
    TBackgroundCli first({"--drive", Disc("dvd+r"), "burn", "--speed", "1x", image.string()}, Dir);
    ASSERT_TRUE(first.Spawned);
    bool writing = false;
    // Polls for up to about 60 seconds (6000 times 10 ms) until the disc file has data. While the
    // file does not exist, file_size sets ec and returns the largest value, which is above zero;
    // without the test of ec the loop would end at once.
    for (int i = 0; i < 6000 && !writing; ++i) {
        std::error_code ec;
        writing = fs::file_size(Dir / "disc.img", ec) > 0 && !ec;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(writing) << "the first burn never wrote";

    auto second =
        RunCli("--trace --drive " + Quote(Disc("dvd+r")) + " burn " + Quote(image.string()), Dir);
    // The second run has ended by now, so the first is no longer needed. It is stopped before the
    // checks, and how it ended is not checked.
    first.Interrupt();
    first.Wait();
    EXPECT_EQ(second.Exit, 1);
    EXPECT_NE(second.Err.find("Write ISO image failed: The drive is in use"), std::string::npos)
        << second.Err;
    EXPECT_EQ(second.Err.find("scsi: WRITE(10) 2a"), std::string::npos)
        << "the second wrote nothing";
}

TEST_F(CliBurn, AStateThatCannotBeSavedFailsTheBurn) {
    // A folder takes the name of the temporary state file, so no file of that name can be opened
    // for writing. Unlike removed permissions, this also stops a test run as root.
    fs::create_directories(Dir / "disc.img.state.tmp");
    fs::path image = MakeImage(40000);
    auto r = RunCli("--drive " + Quote(Disc("cd-r")) + " burn " + Quote(image.string()), Dir);
    EXPECT_EQ(r.Exit, 1) << r.Out;
    // The full stop and line end matter: they tell the success line from "Write done with error
    // (".
    EXPECT_EQ(r.Out.find("Write done.\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Err.find("Write done with error ("), std::string::npos) << r.Err;
}

// The recorder makes no folders for a disc: a disc file in one that does not exist is refused,
// naming the folder, before anything is written.
TEST_F(CliBurn, ADiscFileInAFolderThatDoesNotExistIsRefused) {
    // The image itself is good, so the refusal can only come from the disc file's folder.
    fs::path image = MakeImage(40000);
    auto r = RunCli("--drive " + Quote(Disc("dvd+r", "missing/disc.img")) + " burn " +
                        Quote(image.string()),
                    Dir);
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    EXPECT_NE(r.Err.find("the folder '" + (Dir / "missing").string() + "' of disc file '" +
                         (Dir / "missing" / "disc.img").string() + "' does not exist"),
              std::string::npos)
        << r.Err;
    EXPECT_FALSE(fs::exists(Dir / "missing"));
}

// Closing a CD track adds two run-out blocks: an image that leaves no room for them is
// refused, one that does burns and leaves a disc that loads again.
TEST_F(CliBurn, ACdImageIsRefusedWhenClosingWouldEndPastTheDisc) {
    // A state file written by hand makes a blank CD-R of just 1000 sectors, so the edge is reached
    // with images of about 2 MB. The unnamed stream is closed at the end of the statement, before
    // the tool reads the file.
    std::ofstream(Dir / "disc.img.state")
        << "plivanto-virtual-disc 1\nmedium cd-r\ncapacity 1000\n";
    auto tooBig = RunCli("--trace --drive " + Quote(Disc("cd-r")) + " burn " +
                             Quote(MakeImage(999 * 2048).string()),
                         Dir);
    EXPECT_EQ(tooBig.Exit, 1);
    // 1000 sectors less the 2 run-out blocks leave 998, so 999 is one too many.
    EXPECT_NE(tooBig.Err.find("it needs 999 sectors and the CD-R disc has 998 free."),
              std::string::npos)
        << tooBig.Err;
    EXPECT_EQ(tooBig.Err.find("scsi: WRITE(10) 2a"), std::string::npos);

    // 998 + 2 = 1000 fills the disc exactly. The refused run wrote nothing, so the same disc is
    // still blank here.
    auto fits = RunCli(
        "--drive " + Quote(Disc("cd-r")) + " burn " + Quote(MakeImage(998 * 2048).string()), Dir);
    ASSERT_EQ(fits.Exit, 0) << fits.Err;
    // A new process has to load the saved state, so this fails if the burn left a disc file and
    // state that do not go together.
    auto info = RunCli("--drive " + Quote(Disc("cd-r")) + " info", Dir);
    EXPECT_EQ(info.Exit, 0) << info.Err;
    EXPECT_NE(info.Out.find("\nsessions: 1\n"), std::string::npos) << info.Out;
}

TEST_F(CliBurn, SpeedsListTheStepsTheDriveTakes) {
    auto r = RunCli("--drive " + Quote(Disc("dvd+rw")) + " speeds", Dir);
    ASSERT_EQ(r.Exit, 0) << r.Err;
    // rfind with position 0 tests only the beginning: "Max" must be the first line.
    EXPECT_EQ(r.Out.rfind("Max\n", 0), 0u) << r.Out;
    EXPECT_NE(r.Out.find("x ("), std::string::npos);
    EXPECT_NE(r.Out.find(" KB/s)\n"), std::string::npos);
}

TEST_F(CliBurn, EjectSynchronizesThenEjects) {
    auto r = RunCli("--trace --drive " + Quote(Disc("dvd+rw")) + " eject", Dir);
    ASSERT_EQ(r.Exit, 0) << r.Err;
    size_t sync = r.Err.find("scsi: SYNCHRONIZE CACHE(10) 35 02"),
           eject = r.Err.find("scsi: START STOP UNIT 1b 01 00 00 02 00");
    // Both must be found before they are compared: npos is the largest size_t, so a missing eject
    // would otherwise count as coming after the synchronize.
    ASSERT_NE(sync, std::string::npos) << r.Err;
    ASSERT_NE(eject, std::string::npos) << r.Err;
    EXPECT_LT(sync, eject);
}

TEST_F(CliBurn, BadBurnOptionsAreUsageErrors) {
    fs::path image = MakeImage(70000);
    // Speeds outside 1 to 64, words that are no number, text after the x, and caches below 2 are
    // each refused before any command is sent. The next test takes the bounds 64 and 2 themselves.
    for (const char *options :
         {"--speed fast", "--speed 0x", "--speed 65x", "--speed 1000x", "--speed 4xfoo",
          "--speed x", "--cache -3", "--cache 0", "--cache 1"}) {
        auto r = RunCli("--trace --drive " + Quote(Disc("dvd+rw")) + " burn " + options + " " +
                            Quote(image.string()),
                        Dir);
        EXPECT_EQ(r.Exit, 2) << options << ": " << r.Err;
        EXPECT_EQ(r.Err.find("scsi: "), std::string::npos) << options << ": " << r.Err;
    }
    EXPECT_EQ(RunCli("--drive " + Quote(Disc("dvd+rw")) + " burn", Dir).Exit, 2);
}

TEST_F(CliBurn, SpeedAndCacheTakeTheirBounds) {
    fs::path image = MakeImage(70000);
    auto r = RunCli("--drive " + Quote(Disc("dvd+rw")) + " burn --speed 64X --cache 2 " +
                        Quote(image.string()),
                    Dir);
    EXPECT_EQ(r.Exit, 0) << r.Err;
    // Only a remark about the cache is ruled out. The error output need not be empty, as a speed
    // the disc does not take is reported there.
    EXPECT_EQ(r.Err.find("cache"), std::string::npos) << r.Err;
}

TEST_F(CliBurn, CacheAboveItsLimitIsCappedAndSaysSo) {
    fs::path image = MakeImage(70000);
    auto r = RunCli(
        "--drive " + Quote(Disc("dvd+rw")) + " burn --cache 4096 " + Quote(image.string()), Dir);
    EXPECT_EQ(r.Exit, 0) << r.Err;
    // The cap is a warning, not an error: it goes to the error output while the exit code stays 0
    // and the image is still burned.
    EXPECT_NE(
        r.Err.find("plivanto-cli: --cache 4096 is more than the cache can hold; using 2047 MB"),
        std::string::npos)
        << r.Err;
    EXPECT_TRUE(DiscHoldsImage(ReadBytes(Dir / "disc.img"), 70000));
}

// The program's options go before the command or after its words, as a user types them.
TEST_F(CliBurn, OptionsAreTakenAfterTheCommandsWords) {
    const int64_t size = 70000;
    fs::path image = MakeImage(size);
    const std::string drive = "--drive " + Quote(Disc("dvd+rw")) + " ";
    for (const std::string &args :
         {"burn " + Quote(image.string()) + " " + drive,
          "burn --speed 4x " + Quote(image.string()) + " --trace " + drive,
          "burn " + drive + Quote(image.string())}) {
        // Data and state both go, so each round starts with a blank disc and cannot pass on what
        // the round before had written.
        fs::remove(Dir / "disc.img");
        fs::remove(Dir / "disc.img.state");
        auto r = RunCli(args, Dir);
        ASSERT_EQ(r.Exit, 0) << args << ": " << r.Err;
        EXPECT_TRUE(DiscHoldsImage(ReadBytes(Dir / "disc.img"), size)) << args;
        // Compares two truths: the trace must appear when --trace was given, here after the image,
        // and must not appear otherwise.
        EXPECT_EQ(r.Err.find("scsi: WRITE(10) 2a") != std::string::npos,
                  args.find("--trace") != std::string::npos)
            << args << ": " << r.Err;
    }
    auto info = RunCli("info " + drive + "--json", Dir);
    EXPECT_EQ(info.Exit, 0) << info.Err;
    EXPECT_EQ(info.Out.rfind("{\"type\":\"info\"", 0), 0u) << info.Out;
}

// A --speed the disc does not take: the burn goes on at the speed the drive chose, and says
// which that is; a speed it takes goes without a word.
TEST_F(CliBurn, SpeedTheDiscDoesNotTakeSaysWhichTheDriveTook) {
    struct TCase {
        const char *Medium, *Speed, *Says;
    };
    // The rates follow from the speeds: 48 * 176.4 is 8,467 for the CD, and 16 * 1,385 is 22,160
    // for the DVD. A null Says marks a speed that the disc takes.
    for (const TCase &c : {TCase{"cd-r", "64x", "the drive took 48x (8,467 KB/s)"},
                           TCase{"dvd+r", "20x", "the drive took 16x (22,160 KB/s)"},
                           TCase{"dvd+rw", "4x", nullptr}}) {
        fs::path image = MakeImage(70000);
        // Each medium gets a disc file of its own, so no round meets the disc that an earlier one
        // left.
        auto r = RunCli("--drive " + Quote(Disc(c.Medium, std::string(c.Medium) + ".img")) +
                            " burn --speed " + c.Speed + " " + Quote(image.string()),
                        Dir);
        EXPECT_EQ(r.Exit, 0) << c.Medium << ": " << r.Err;
        EXPECT_TRUE(DiscHoldsImage(ReadBytes(Dir / (std::string(c.Medium) + ".img")), 70000));
        // For a speed the disc takes, the error output must be empty, which is stricter than
        // looking for a missing note.
        if (c.Says == nullptr)
            EXPECT_EQ(r.Err, "") << c.Medium;
        else
            EXPECT_NE(r.Err.find(std::string("plivanto-cli: --speed ") + c.Speed + ": the " +
                                 (c.Medium == std::string("cd-r") ? "CD-R" : "DVD+R") +
                                 " disc does not take it; " + c.Says + "\n"),
                      std::string::npos)
                << r.Err;
    }
}
