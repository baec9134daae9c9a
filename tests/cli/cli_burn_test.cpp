#include "cli_runner.h"
#include "test_dir.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace fs = std::filesystem;

namespace {
class CliBurn : public ::testing::Test {
  protected:
    fs::path Dir;
    void SetUp() override { Dir = MakeTestDir("plivanto-cli-burn"); }
    void TearDown() override { fs::remove_all(Dir); }

    std::string Disc(const std::string &medium) {
        return "virtual:" + medium + ":" + (Dir / "disc.img").string();
    }

    // Bytes that differ from sector to sector, so that a misplaced sector shows.
    fs::path MakeImage(size_t size) {
        fs::path p = Dir / "image.iso";
        std::ofstream out(p, std::ios::binary);
        for (size_t i = 0; i < size; ++i)
            out.put(char((i * 7 + i / 2048) % 251));
        return p;
    }

    std::string Info(const std::string &medium) {
        return RunCli("--drive " + Quote(Disc(medium)) + " info", Dir).Out;
    }
};

// The disc file holds the image from sector 0, and zeros after it to the end of its last
// sector.
void ExpectDiscHoldsImage(const fs::path &disc, const fs::path &image) {
    std::string d = ReadAll(disc), i = ReadAll(image);
    size_t padded = (i.size() + 2047) / 2048 * 2048;
    ASSERT_GE(d.size(), padded);
    EXPECT_TRUE(d.compare(0, i.size(), i) == 0) << "disc does not start with the image";
    EXPECT_EQ(d.find_first_not_of('\0', i.size()) >= padded ||
                  d.find_first_not_of('\0', i.size()) == std::string::npos,
              true)
        << "the last sector is not padded with zeros";
}
} // namespace

class CliBurnMedia : public CliBurn, public ::testing::WithParamInterface<const char *> {};

TEST_P(CliBurnMedia, WritesTheImageFromSectorZero) {
    fs::path image = MakeImage(3 * 65536 + 5000);
    auto r = RunCli("--drive " + Quote(Disc(GetParam())) + " burn " + Quote(image.string()), Dir);
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("Writing ISO image to disc ..."), std::string::npos);
    EXPECT_NE(r.Out.find("\nWrite done.\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("Average speed: "), std::string::npos);
    ExpectDiscHoldsImage(Dir / "disc.img", image);
}

INSTANTIATE_TEST_SUITE_P(Cli, CliBurnMedia,
                         ::testing::Values("cd-r", "cd-rw", "dvd-r", "dvd-rw", "dvd-rw-ro",
                                           "dvd+r", "dvd+r-dl", "dvd+rw", "dvd-ram", "bd-r",
                                           "bd-re"),
                         [](const auto &p) {
                             std::string s;
                             for (const char *c = p.param; *c; ++c)
                                 s += *c == '+' ? 'P' : (*c == '-' ? '_' : *c);
                             return s;
                         });

TEST_F(CliBurn, WriteOnceDiscHoldsOneSessionAfterwards) {
    fs::path image = MakeImage(70000);
    ASSERT_EQ(RunCli("--drive " + Quote(Disc("dvd+r")) + " burn " + Quote(image.string()), Dir)
                  .Exit,
              0);
    EXPECT_NE(Info("dvd+r").find("\nsessions: 1\n"), std::string::npos) << Info("dvd+r");

    // The disc now holds data the image cannot overwrite: refused before any write.
    auto again = RunCli("--trace --drive " + Quote(Disc("dvd+r")) + " burn " +
                            Quote(image.string()),
                        Dir);
    EXPECT_EQ(again.Exit, 1);
    EXPECT_NE(again.Err.find("Write ISO image failed.\nError: "), std::string::npos) << again.Err;
    EXPECT_EQ(again.Err.find("scsi: 2a"), std::string::npos);
}

TEST_F(CliBurn, TestWriteLeavesTheDiscBlank) {
    fs::path image = MakeImage(40000);
    auto r = RunCli("--drive " + Quote(Disc("cd-r")) + " burn --test-write " +
                        Quote(image.string()),
                    Dir);
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Out.find("Write done."), std::string::npos);
    EXPECT_NE(Info("cd-r").find("\nsessions: 0\n"), std::string::npos);
    EXPECT_TRUE(!fs::exists(Dir / "disc.img") || fs::file_size(Dir / "disc.img") == 0);
}

TEST_F(CliBurn, MissingImageFailsToStart) {
    auto r = RunCli("--drive " + Quote(Disc("dvd+rw")) + " burn " + Quote((Dir / "no.iso").string()),
                    Dir);
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Err.find("Write ISO image failed.\nError: Error opening file\n"),
              std::string::npos)
        << r.Err;
}

TEST_F(CliBurn, ImageLargerThanTheDiscIsRefusedBeforeAnyWrite) {
    fs::path image = Dir / "big.iso";
    std::ofstream(image).close();
    fs::resize_file(image, 800u * 1024 * 1024); // sparse: never read
    auto r = RunCli("--trace --drive " + Quote(Disc("cd-r")) + " burn " + Quote(image.string()),
                    Dir);
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Err.find("Error: The image does not fit: it needs 409600 sectors"),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(r.Err.find("scsi: 2a"), std::string::npos);
    EXPECT_FALSE(fs::exists(Dir / "disc.img"));
}

TEST_F(CliBurn, InterruptAbortsTheBurnOnce) {
    fs::path image = MakeImage(24u << 20);
    TBackgroundCli cli({"--drive", Disc("dvd+rw"), "burn", "--speed", "1x", image.string()}, Dir);
    ASSERT_TRUE(cli.Spawned);
    ASSERT_TRUE(cli.WaitForOutput("WRITING"));
    cli.Interrupt();
    cli.Interrupt();
    auto r = cli.Wait();
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    EXPECT_NE(r.Err.find("Write done with error (Aborted by user)."), std::string::npos) << r.Err;
}

TEST_F(CliBurn, SpeedsListTheStepsTheDriveTakes) {
    auto r = RunCli("--drive " + Quote(Disc("dvd+rw")) + " speeds", Dir);
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out.rfind("Max\n", 0), 0u) << r.Out;
    EXPECT_NE(r.Out.find("x ("), std::string::npos);
    EXPECT_NE(r.Out.find(" KB/s)\n"), std::string::npos);
}

TEST_F(CliBurn, EjectSynchronizesThenEjects) {
    auto r = RunCli("--trace --drive " + Quote(Disc("dvd+rw")) + " eject", Dir);
    ASSERT_EQ(r.Exit, 0) << r.Err;
    size_t sync = r.Err.find("scsi: 35 02"), eject = r.Err.find("scsi: 1b 01 00 00 02 00");
    ASSERT_NE(sync, std::string::npos) << r.Err;
    ASSERT_NE(eject, std::string::npos) << r.Err;
    EXPECT_LT(sync, eject);
}

TEST_F(CliBurn, BadBurnOptionsAreUsageErrors) {
    for (const char *args : {"burn --speed fast x.iso", "burn", "burn --cache -3 x.iso"}) {
        auto r = RunCli("--drive " + Quote(Disc("dvd+rw")) + " " + args, Dir);
        EXPECT_EQ(r.Exit, 2) << args << ": " << r.Err;
    }
}
