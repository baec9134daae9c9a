// plivanto.exe as a user drives it: the image path typed, Burn, Verify and Quick Erase
// clicked, the memo, the status fields and the bar read back, and the virtual recorder's disc
// file compared with the image.
#include "running_window.h"
#include "test_dir.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {
namespace fs = std::filesystem;

// Each test starts the program on a virtual recorder whose disc is an ordinary file, works its
// controls through TRunningWindow, and waits for a line in the memo before it looks at a job's
// result. Results are read from two sides: the window's own controls, and the disc file with the
// text file beside it. FileBytes supplies the bytes to compare, the whole file unless a count is
// given, and HasTrack tells a written disc from a blank one. Watch collects what the display
// showed during a burn, because the bar stands at 0 again by the time the burn can be checked.
std::string FileBytes(const fs::path &path, size_t count = std::string::npos) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return bytes.substr(0, count);
}

// concat adds to the file name itself, so disc.img leads to disc.img.state. The word must open the
// line; a file that cannot be opened gives false.
bool HasTrack(const fs::path &disc) {
    std::ifstream state(fs::path(disc).concat(".state"));
    for (std::string line; std::getline(state, line);)
        if (line.rfind("track ", 0) == 0)
            return true;
    return false;
}

// What the progress display showed while the job ran.
struct TSeen {
    int BarPosition = 0;
    bool Amount = false;
};

// Passed to WaitForMemoLine with a TSeen as its data. It keeps the highest bar position and
// latches the amount, so a later reset of either control does not lose what was seen.
void Watch(TRunningWindow &window, void *data) {
    auto *seen = static_cast<TSeen *>(data);
    seen->BarPosition = std::max(seen->BarPosition, window.BarPosition());
    seen->Amount =
        seen->Amount || window.Text(TControl::StatusEdit2).find(L" MB") != std::wstring::npos;
}

class Win32WindowTest : public ::testing::Test {
  protected:
    fs::path Dir = MakeTestDir("win32-window");
    // Built from Dir, so it must stay declared after it: members are initialised in declaration
    // order.
    fs::path Disc = Dir / "disc.img";
};

TEST_F(Win32WindowTest, DvdRwBurnedFromTheWindowHoldsTheImageAndVerifies) {
    const int64_t size = 8 << 20;
    const fs::path image = WriteImage(Dir / "IMAGE.iso", size);
    TRunningWindow window(L"virtual:dvd+rw:" + Disc.wstring());
    ASSERT_TRUE(window.Window()) << "no window from plivanto.exe (Wine needs an X display)";
    ASSERT_EQ(window.ItemCount(TControl::DriverComboBox), 1);
    EXPECT_NE(window.Text(TControl::DriverComboBox).find(L"PLIVANTO VIRTUAL DVD+RW"),
              std::wstring::npos);

    window.Type(TControl::ImageEdit, image.wstring());
    // The lowest speed, which the recorder keeps to: the burn lasts many ticks of the display.
    window.Choose(TControl::SpeedComboBox, 0);
    // Counted after the first Choose, since opening the list is what fills it. More than one entry
    // is required so that the last index differs from entry 0.
    const int speeds = window.ItemCount(TControl::SpeedComboBox);
    ASSERT_GT(speeds, 1) << "opening the list asks the drive";
    window.Choose(TControl::SpeedComboBox, speeds - 1);
    window.Click(TControl::BurnButton);
    TSeen seen;
    ASSERT_TRUE(window.WaitForMemoLine(L"Write done.", 180, Watch, &seen)) << window.Memo();
    // The completion handler writes its line, then enables the commands.
    for (int poll = 0; poll < 100 && !IsWindowEnabled(window.Control(TControl::BurnButton)); ++poll)
        Sleep(50);
    EXPECT_EQ(window.MemoLines().front(), L"Writing ISO image to disc ... ") << window.Memo();
    EXPECT_GT(seen.BarPosition, 0);
    EXPECT_TRUE(seen.Amount) << "no amount in the second status field";
    EXPECT_EQ(window.BarPosition(), 0);
    EXPECT_FALSE(window.Text(TControl::StatusEdit1).empty());
    EXPECT_TRUE(IsWindowEnabled(window.Control(TControl::BurnButton)));
    EXPECT_FALSE(IsWindowEnabled(window.Control(TControl::AbortButton)));
    // Only the first 8388608 bytes of the disc file count; whatever follows the image is ignored.
    // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of data.
    EXPECT_TRUE(FileBytes(Disc, size_t(size)) == FileBytes(image)) << "the disc differs";

    window.Click(TControl::VerifyButton);
    EXPECT_TRUE(window.WaitForMemoLine(L"Verifying done, all files okay.", 180)) << window.Memo();
    EXPECT_EQ(window.CloseAndWait(), 0u);
}

TEST_F(Win32WindowTest, CdRwBurnedThenQuickErasedFromTheWindowIsBlank) {
    const int64_t size = 2 << 20;
    const fs::path image = WriteImage(Dir / "IMAGE.iso", size);
    TRunningWindow window(L"virtual:cd-rw:" + Disc.wstring());
    ASSERT_TRUE(window.Window()) << "no window from plivanto.exe (Wine needs an X display)";

    window.Type(TControl::ImageEdit, image.wstring());
    window.Click(TControl::BurnButton);
    ASSERT_TRUE(window.WaitForMemoLine(L"Write done.", 180)) << window.Memo();
    EXPECT_TRUE(FileBytes(Disc, size_t(size)) == FileBytes(image)) << "the disc differs";
    // Shows that the burn left a track, which gives the check for no track after the erase its
    // meaning.
    EXPECT_TRUE(HasTrack(Disc)) << FileBytes(fs::path(Disc).concat(".state"));

    window.Click(TControl::QuickEraseButton);
    ASSERT_TRUE(window.WaitForMemoLine(L"Erase done.", 180)) << window.Memo();
    EXPECT_EQ(window.MemoLines().back(), L"Erase done.") << window.Memo();
    EXPECT_FALSE(HasTrack(Disc)) << FileBytes(fs::path(Disc).concat(".state"));
    EXPECT_EQ(window.CloseAndWait(), 0u);
}
} // namespace
