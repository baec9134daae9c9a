// What plivanto-cli says when the trouble is not the disc: the virtual recorder's own files on
// the host, an image that cannot be opened, and the progress line once the writing has ended.
#include "case_name.h"
#include "cli_runner.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace {
constexpr int64_t ImageSize = 3 * 65536 + 5000;

class CliMessages : public CliTest {
  protected:
    fs::path Image;

    void SetUp() override {
        CliTest::SetUp();
        Image = WriteImage(Dir / "image.iso", ImageSize);
    }
};

struct THostCase {
    const char *Name;
    const char *Setup;  // shell commands before the run
    const char *File;   // the disc file, in the test's directory
    const char *Folder; // a folder made in the test's directory first, or null
    const char *Failed; // what the recorder could not do
    const char *Says;   // the file it names, in the test's directory, and the host's reason
};
void PrintTo(const THostCase &c, std::ostream *os) { *os << c.Name; }

class CliHostFailures : public CliMessages, public ::testing::WithParamInterface<THostCase> {};
} // namespace

// The disc file cannot grow or cannot be created, or the state file cannot be saved: the host
// failed, not the medium, and the note names the file that failed.
TEST_P(CliHostFailures, NameTheRecordersFileAndTheHostsReason) {
    std::ofstream(Dir / "plain").close();
    if (GetParam().Folder)
        fs::create_directories(Dir / GetParam().Folder);
    std::string disc = VirtualDriveAddress("dvd+r", Dir / GetParam().File);
    auto r = RunCli("--trace --drive " + Quote(disc) + " burn " + Quote(Image.string()), Dir, "",
                    GetParam().Setup);
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    EXPECT_NE(r.Err.find("-> check 03/0c/00"), std::string::npos) << r.Err; // the failed WRITE
    EXPECT_NE(r.Err.find("Write done with error ("), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find(std::string("the virtual recorder could not ") + GetParam().Failed + " " +
                         Dir.string() + "/" + GetParam().Says),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(r.Err.find("MEDIUM ERROR"), std::string::npos) << r.Err;
}

// A file-size limit fails the write, whether the shell ignores SIGXFSZ or not: the program
// ignores it itself rather than end mid-burn.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliHostFailures,
    ::testing::Values(THostCase{"FileSizeLimit", "trap '' XFSZ; ulimit -f 100;", "disc.img",
                                nullptr, "write its disc file", "disc.img: file too large"},
                      THostCase{"FileSizeLimitWithItsSignal", "ulimit -f 100;", "disc.img", nullptr,
                                "write its disc file", "disc.img: file too large"},
                      THostCase{"DirectoryIsAFile", "", "plain/disc.img", nullptr,
                                "write its disc file", "plain/disc.img: not a directory"},
                      THostCase{"StateFileCannotBeSaved", "", "disc.img", "disc.img.state.tmp",
                                "save its state file", "disc.img.state: file exists"}),
    TCaseName());

struct TOpenCase {
    const char *Name;
    const char *Command; // burn or verify
    const char *Path;    // in the test's directory
    const char *Error;   // how the error line starts
    const char *Says;    // the reason it gives after the image
};
void PrintTo(const TOpenCase &c, std::ostream *os) { *os << c.Name; }

class CliImageOpen : public CliMessages, public ::testing::WithParamInterface<TOpenCase> {};

TEST_P(CliImageOpen, SaysWhyTheImageCannotBeOpened) {
    fs::create_directories(Dir / "folder");
    fs::path path = Dir / GetParam().Path;
    auto r = RunCli("--drive " + Quote(Disc("dvd+rw")) + " " + GetParam().Command + " " +
                        Quote(path.string()),
                    Dir);
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Err.rfind(std::string(GetParam().Error) + "cannot open the image " + path.string() +
                              ": " + GetParam().Says,
                          0),
              0u)
        << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << "one error, one line: " << r.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliImageOpen,
    ::testing::Values(
        TOpenCase{"BurnMissing", "burn", "no.iso", "Write ISO image failed: Error opening file (",
                  "no such file or directory"},
        TOpenCase{"BurnDirectory", "burn", "folder", "Write ISO image failed: Error opening file (",
                  "it is a directory"},
        TOpenCase{"VerifyMissing", "verify", "no.iso",
                  "Verifying done with error (Error opening file: ", "no such file or directory"}),
    TCaseName());

// Once the last block is written the throughput, the buffer and the time left say nothing.
// An image larger than the drive's buffer, at 2x: the drive takes a second or more to write
// out its buffer before the track closes.
TEST_F(CliMessages, ClosingShowsNoSpeedAndNoTimeLeft) {
    fs::path image = WriteImage(Dir / "large.iso", 6 << 20);
    auto r = RunCli("--drive " + Quote(Disc("dvd+r")) + " burn --speed 2x " + Quote(image.string()),
                    Dir);
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    std::vector<std::string> closing = PhaseLines(r.Out, "CLOSING");
    EXPECT_FALSE(closing.empty()) << r.Out;
    for (const std::string &line : closing) {
        EXPECT_EQ(line.find("KB/s"), std::string::npos) << line;
        EXPECT_EQ(line.find("buffer"), std::string::npos) << line;
        EXPECT_NE(line.find("waiting for the drive"), std::string::npos) << line;
    }
}
