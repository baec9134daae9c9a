// Images a burn refuses: files that are no image (empty, a directory, a FIFO, a character
// device) before the drive is asked anything, and sizes whose sector count does not fit 32
// bits, which no disc holds.
#include "burn_fixture.h"

#include <atomic>
#include <fstream>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

struct TNotAnImageCase {
    const char *Name;
    std::function<fs::path(const fs::path &dir)> Make;
    const char *Text;
};

class NotAnImage : public BurnTest, public ::testing::WithParamInterface<TNotAnImageCase> {};

// A FIFO with no writer would hold the open for good, out of Ctrl-C's reach: a stuck open is
// let go by the test opening the writing end itself.
TEST_P(NotAnImage, IsRefusedBeforeTheDriveIsAsked) {
    const TNotAnImageCase &c = GetParam();
    Load("cd-r");
    fs::path image = c.Make(Dir);
    std::atomic<bool> returned{false};
    bool started = true;
    std::thread burn([&] {
        started = Burner->BurnISOImage(image.string());
        returned = true;
    });
    bool blocked = !PollUntil([&] { return returned.load(); }, std::chrono::seconds(10));
#ifndef _WIN32
    if (blocked)
        close(open(image.c_str(), O_WRONLY));
#endif
    burn.join();
    EXPECT_FALSE(blocked) << "the open waited for a writer";
    EXPECT_FALSE(started);
    EXPECT_EQ(Burner->GetErrorText(), c.Text);
    EXPECT_FALSE(Burner->Context().Threads.Cache.joinable());
    EXPECT_EQ(Burner->Context().ImageFile, nullptr);
    EXPECT_EQ(Burner->GetState(), 0);
    EXPECT_TRUE(Trace().empty()) << "the drive is not even asked";
}

const TNotAnImageCase NotImages[] = {
    {"empty_file",
     [](const fs::path &dir) {
         std::ofstream(dir / "empty.iso").close();
         return dir / "empty.iso";
     },
     "The image is empty: there is nothing to write"},
    {"directory",
     [](const fs::path &dir) {
         fs::create_directory(dir / "folder.iso");
         return dir / "folder.iso";
     },
     "Error opening file"},
#ifndef _WIN32 // FIFOs and device nodes are POSIX file kinds
    {"fifo_without_a_writer",
     [](const fs::path &dir) {
         EXPECT_EQ(mkfifo((dir / "pipe.iso").c_str(), 0600), 0);
         return dir / "pipe.iso";
     },
     "Error opening file"},
    {"character_device", [](const fs::path &) { return fs::path("/dev/null"); },
     "Error opening file"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Files, NotAnImage, ::testing::ValuesIn(NotImages),
                         [](const ::testing::TestParamInfo<TNotAnImageCase> &p) {
                             return std::string(p.param.Name);
                         });

struct THugeImageCase {
    const char *Name;
    const char *Medium;
    int64_t Bytes;
    bool FreeSpaceUnknown; // the drive does not answer READ TRACK INFORMATION
    const char *Sectors;
};

class HugeImage : public BurnTest, public ::testing::WithParamInterface<THugeImageCase> {};

// Sparse files, never read. Counted in 32 bits, 4 TiB would need a negative number of
// sectors and 8 TiB none at all.
TEST_P(HugeImage, IsRefusedWithItsSectorCount) {
    const THugeImageCase &c = GetParam();
    auto options = FastOptions();
    options.CapacitySectors = 1000;
    Load(c.Medium, options);
    if (c.FreeSpaceUnknown)
        Rec->InjectFault(RefusedCommand(op::ReadTrackInformation, sense::InvalidOpcode));
    fs::path image = Dir / "huge.iso";
    std::ofstream(image).close();
    std::error_code ec;
    fs::resize_file(image, uintmax_t(c.Bytes), ec);
    if (ec)
        GTEST_SKIP() << "the file system holds no such file: " << ec.message();

    EXPECT_FALSE(Burner->BurnISOImage(image.string()));
    std::string text = Burner->GetErrorText();
    EXPECT_NE(text.find(std::string("it needs ") + c.Sectors + " sectors"), std::string::npos)
        << text;
    EXPECT_FALSE(Burner->Context().Threads.Cache.joinable());
    EXPECT_EQ(CountOf(op::ModeSelect10), 0);
    EXPECT_EQ(CountOf(op::Write10), 0);
    EXPECT_EQ(CountOf(op::CloseTrackSession), 0);
}

constexpr int64_t TiB = int64_t(1) << 40;

INSTANTIATE_TEST_SUITE_P(
    Sizes, HugeImage,
    ::testing::Values(THugeImageCase{"four_tib_on_a_cd_r", "cd-r", 4 * TiB, false, "2147483648"},
                      THugeImageCase{"eight_tib_on_a_cd_r", "cd-r", 8 * TiB, false, "4294967296"},
                      THugeImageCase{"eight_tib_and_a_byte_on_a_cd_r", "cd-r", 8 * TiB + 1, false,
                                     "4294967297"},
                      THugeImageCase{"eight_tib_when_the_drive_does_not_tell_its_free_space",
                                     "dvd+rw", 8 * TiB, true, "4294967296"}),
    [](const ::testing::TestParamInfo<THugeImageCase> &p) { return std::string(p.param.Name); });

} // namespace
