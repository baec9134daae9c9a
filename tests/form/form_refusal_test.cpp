// What the window refuses, and says so, without touching the drive: a second job while a verify
// runs, and a verify whose image field names no image that could be compared with the disc.
#include "case_name.h"
#include "form_fixture.h"
#include "iso_maker.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

namespace {
const std::string RunningText = "Another job is running: wait for its end or abort it";

// Holds the component's lock on a thread of its own until released, or at most for the bound:
// a verify that has read every sector cannot post its end meanwhile, so it stays the running
// job. The bound keeps a window that waits for the verify from hanging the test.
class TVerifyHold {
  public:
    explicit TVerifyHold(std::mutex &lock)
        : Holder([this, &lock] {
              std::unique_lock<std::mutex> held(lock);
              std::unique_lock<std::mutex> guard(Mutex);
              Held = true;
              Changed.notify_all();
              Changed.wait_for(guard, std::chrono::seconds(10), [this] { return Released; });
          }) {
        std::unique_lock<std::mutex> guard(Mutex);
        Changed.wait(guard, [this] { return Held; });
    }
    ~TVerifyHold() {
        Release();
        Holder.join();
    }
    void Release() {
        std::lock_guard<std::mutex> guard(Mutex);
        Released = true;
        Changed.notify_all();
    }

  private:
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Held = false;
    bool Released = false;
    std::thread Holder;
};

class Refusal : public FormTest {
  protected:
    // Clicks Verify and waits until it has read the whole 300 KiB disc; under a TVerifyHold
    // the verify then stays the running job.
    bool VerifyReadsEverySector() {
        V().Click(C::VerifyButton);
        return V().WaitFor([&] { return Component().GetVerifiedSectors() == 150; });
    }
};

TEST_F(Refusal, ASecondJobIsRefusedWhileAVerifyRunsAndAbortStaysUsable) {
    Attach("dvd+rw");
    Open();
    auto image = MakeImage(300 * 1024);
    Burn(image);
    ASSERT_TRUE(WaitForMemoLine("Write done."));
    {
        TVerifyHold hold(*Component().Context().Lock);
        ASSERT_TRUE(VerifyReadsEverySector());
        Rec().ClearTrace();

        V().Click(C::BurnButton);
        EXPECT_EQ(MemoLines(), Lines({"Write ISO image failed.", "Error: " + RunningText}));
        V().Click(C::QuickEraseButton);
        EXPECT_EQ(MemoLines(), Lines({"Erase failed.", "Error: " + RunningText}));
        EXPECT_FALSE(TimerRunning(TFormTimer::EraseTimer));
        V().Click(C::VerifyButton);
        EXPECT_EQ(LastLine(), "Verifying done with error (" + RunningText + ").");
        V().SetText(C::ImageEdit, ""); // the verify of the disc's files is refused the same way
        V().Click(C::VerifyButton);
        EXPECT_EQ(LastLine(), "Verifying done with error (" + RunningText + ").");

        EXPECT_TRUE(Enabled(C::AbortButton)) << "the running verify can still be aborted";
        EXPECT_TRUE(Enabled(C::BurnButton));
        EXPECT_EQ(Component().GetState(), bsVerifying);
        EXPECT_TRUE(Rec().Trace().empty()) << "nothing was sent beside the verify";
    }
    ASSERT_TRUE(WaitForMemoLine("Verifying done, all files okay."));
    EXPECT_FALSE(Enabled(C::AbortButton));
}

// During a verify the drive list and the speed list keep showing what the running job uses:
// another drive chosen goes back with a line saying why, and the speed list is not rebuilt.
TEST_F(Refusal, TheListsKeepTheRunningVerifysDriveAndSpeed) {
    Attach("dvd+rw");
    Attach("dvd+rw");
    Open();
    ASSERT_EQ(V().ItemIndex(C::DriverComboBox), 1);
    ChooseSpeedEntry("4x (5,540 KB/s)");
    auto image = MakeImage(300 * 1024);
    Burn(image);
    ASSERT_TRUE(WaitForMemoLine("Write done."));
    {
        TVerifyHold hold(*Component().Context().Lock);
        ASSERT_TRUE(VerifyReadsEverySector());
        Rec(0).ClearTrace();
        Rec(1).ClearTrace();
        ASSERT_TRUE(V().Choose(C::DriverComboBox, 0));
        EXPECT_EQ(V().ItemIndex(C::DriverComboBox), 1);
        EXPECT_EQ(LastLine(), "Error: " + RunningText);
        ASSERT_TRUE(V().DropDown(C::SpeedComboBox));
        EXPECT_EQ(V().ItemCount(C::SpeedComboBox), 2);
        EXPECT_EQ(V().ItemText(C::SpeedComboBox, V().ItemIndex(C::SpeedComboBox)),
                  "4x (5,540 KB/s)");
        EXPECT_TRUE(Rec(0).Trace().empty());
        EXPECT_TRUE(Rec(1).Trace().empty()) << "the speeds were not probed";
    }
    ASSERT_TRUE(WaitForMemoLine("Verifying done, all files okay."));
    Rec(0).ClearTrace();
    Rec(1).ClearTrace();
    Burn(image);
    ASSERT_TRUE(WaitForMemoLine("Write done."));
    EXPECT_TRUE(Rec(0).Trace().empty()) << "the burn went to the drive the list shows";
    EXPECT_FALSE(Rec(1).Trace().empty());
}

// A verify has ended but its end waits in the queue when Burn is clicked: the burn starts, and
// the verify's end, handled while the burn disables the controls, leaves the burn's Abort on.
TEST_F(Refusal, AVerifysLateEndLeavesTheNextBurnsAbortUsable) {
    Attach("dvd+rw", SlowCdRecorder());
    Open();
    ChooseSpeedEntry("1x (1,385 KB/s)");
    auto small = MakeImage(64 * 1024, "small.iso");
    Burn(small);
    ASSERT_TRUE(WaitForMemoLine("Write done."));

    V().Click(C::VerifyButton);
    const TBurnContext &ctx = Component().Context();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ctx.JobActive && std::chrono::steady_clock::now() < until) // no events handled
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(ctx.JobActive);
    Burn(MakeImage(4 * 1024 * 1024));
    EXPECT_EQ(MemoLines(),
              Lines({"Writing ISO image to disc ... ", "Verifying done, all files okay."}));
    EXPECT_TRUE(Enabled(C::AbortButton));
    V().Click(C::AbortButton);
    ASSERT_TRUE(WaitForMemoLine("Write done with error (Aborted by user)."));
}

struct TFieldCase {
    const char *Name;
    std::string Field; // relative to the test's directory unless absolute
    const char *Line;
};
inline void PrintTo(const TFieldCase &c, std::ostream *os) { *os << c.Name; }

class VerifyField : public FormTest, public ::testing::WithParamInterface<TFieldCase> {};

// The disc holds files that would verify: a field that names no image must not fall back
// on them.
TEST_P(VerifyField, ThatNamesNoImageFailsAndReadsNothing) {
    const TFieldCase &c = GetParam();
    std::string error;
    WriteSourceTree(Dir / "src", {{"Readme.txt", 5000}});
    ASSERT_TRUE(MakeIso(TIsoTool::Genisoimage, "-J", Dir / "src", Dir / "files.iso", &error))
        << error;
    std::ofstream(Dir / "empty.iso").close();
    Attach("dvd+rw");
    Open();
    Burn(Dir / "files.iso");
    ASSERT_TRUE(WaitForMemoLine("Write done."));
    Rec().ClearTrace();

    std::filesystem::path field(c.Field);
    V().SetText(C::ImageEdit, (field.is_absolute() ? field : Dir / field).string());
    V().Click(C::VerifyButton);
    EXPECT_EQ(LastLine(), c.Line);
    EXPECT_FALSE(Enabled(C::AbortButton));
    EXPECT_TRUE(Commands(op::Read10).empty()) << "the disc was not read";
    V().WaitFor([] { return false; }, 100); // no completion follows
    EXPECT_EQ(LastLine(), c.Line);
}

const TFieldCase FieldCases[] = {
    {"Mistyped", "files.isp",
     "Verifying done with error (Error opening file: no file of that name exists)."},
    {"Folder", "src", "Verifying done with error (Error opening file: it is a folder)."},
    {"Empty", "empty.iso",
     "Verifying done with error (The image is empty: there is nothing to compare the disc "
     "with)."},
    {"ProcFile", "/proc/self/status",
     "Verifying done with error (The image is empty: there is nothing to compare the disc "
     "with)."},
};
INSTANTIATE_TEST_SUITE_P(Form, VerifyField, ::testing::ValuesIn(FieldCases), TCaseName());
} // namespace
