// plivanto-cli burn with files that are no image for a disc: refused with a line that says
// so, before any command that writes, prepares or closes reaches the drive.
#include "cli_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct TCliImageCase {
    const char *Name;
    std::function<fs::path(const fs::path &dir)> Make;
    const char *Error;
};

fs::path Sparse(const fs::path &dir, int64_t bytes) {
    fs::path image = dir / "huge.iso";
    std::ofstream(image).close();
    fs::resize_file(image, uintmax_t(bytes));
    return image;
}

class CliBurnImage : public CliTest, public ::testing::WithParamInterface<TCliImageCase> {};

// A FIFO with no writer held the open for good: a stuck run is let go by the test opening
// the writing end itself.
TEST_P(CliBurnImage, IsRefusedBeforeTheDriveIsPrepared) {
    const TCliImageCase &c = GetParam();
    fs::path image = c.Make(Dir);
    std::atomic<bool> ended{false};
    TCliResult r;
    std::thread run([&] {
        r = RunCli("--trace --drive " + Quote(Disc("cd-r")) + " burn " + Quote(image.string()),
                   Dir);
        ended = true;
    });
    bool stuck = true;
    for (int i = 0; i < 2000 && stuck; ++i) {
        stuck = !ended;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (stuck)
        close(open(image.c_str(), O_WRONLY));
    run.join();
    EXPECT_FALSE(stuck) << "the burn waited for a writer";
    EXPECT_EQ(r.Exit, 1) << r.Err;
    EXPECT_NE(r.Err.find(std::string("Write ISO image failed: ") + c.Error), std::string::npos)
        << r.Err;
    for (const char *command : {"scsi: WRITE(10) 2a", "scsi: MODE SELECT(10) 55",
                                "scsi: CLOSE TRACK/SESSION 5b", "scsi: RESERVE TRACK 53"})
        EXPECT_EQ(r.Err.find(command), std::string::npos) << command;
    EXPECT_FALSE(fs::exists(Dir / "disc.img"));
}

constexpr int64_t TiB = int64_t(1) << 40;

const TCliImageCase Cases[] = {
    {"empty_file",
     [](const fs::path &dir) {
         std::ofstream(dir / "empty.iso").close();
         return dir / "empty.iso";
     },
     "The image is empty"},
    {"fifo_without_a_writer",
     [](const fs::path &dir) {
         EXPECT_EQ(mkfifo((dir / "pipe.iso").c_str(), 0600), 0);
         return dir / "pipe.iso";
     },
     "Error opening file"},
    {"four_tib", [](const fs::path &dir) { return Sparse(dir, 4 * TiB); },
     "The image does not fit: it needs 2147483648 sectors"},
    {"eight_tib", [](const fs::path &dir) { return Sparse(dir, 8 * TiB); },
     "The image does not fit: it needs 4294967296 sectors"},
};

INSTANTIATE_TEST_SUITE_P(Cli, CliBurnImage, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TCliImageCase> &p) {
                             return std::string(p.param.Name);
                         });

} // namespace
