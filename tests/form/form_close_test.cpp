// Closing the window while a job runs: a burn or an erase asks first; to close anyway aborts
// the burn (an erase cannot be aborted), waits for the job's end in view, then closes.
#include "form_fixture.h"

namespace {
class FormClose : public FormTest {
  protected:
    bool WaitUntilClosed() {
        return V().WaitFor([&] { return V().Closed; });
    }
};

TEST_F(FormClose, DuringABurnAsksThenAbortsWaitsForTheEndAndCloses) {
    Attach("cd-r", SlowCdRecorder());
    Open();
    ChooseSlowestCdSpeed();
    Burn(MakeImage(4 * 1024 * 1024));
    // Sectors have been written: the abort leaves a track to close.
    ASSERT_TRUE(V().WaitFor([&] { return Text(C::StatusEdit2).find('%') != std::string::npos; }));

    V().YesNoAnswers = {false, true};
    EXPECT_FALSE(V().CloseWindow()) << "the answer was no";
    ASSERT_EQ(V().Questions.size(), 1u);
    EXPECT_NE(V().Questions[0].find("burn"), std::string::npos) << V().Questions[0];
    EXPECT_EQ(Component().GetState(), bsWriting) << "the burn goes on";

    EXPECT_FALSE(V().CloseWindow()) << "the window stays until the burn has ended";
    EXPECT_EQ(V().Questions.size(), 2u);
    EXPECT_EQ(LastLine(), "Aborting the burn: the window closes when it has ended ...");
    EXPECT_FALSE(V().CloseWindow()) << "asked once";
    EXPECT_EQ(V().Questions.size(), 2u);

    ASSERT_TRUE(WaitUntilClosed());
    EXPECT_EQ(V().CloseCalls, 1) << "the form closed its window itself";
    EXPECT_TRUE(MemoHas("Write done with error (Aborted by user)."));
    EXPECT_EQ(Component().GetState(), bsIdle);
    EXPECT_FALSE(Commands(op::CloseTrackSession).empty()) << "the job ran its closing sequence";
    EXPECT_LT(Commands(op::Write10).size(), size_t(4 * 1024 * 1024 / 65536))
        << "the burn stopped short of the image's end";
}

TEST_F(FormClose, DuringAnEraseAsksThenWaitsForItsEnd) {
    vdrive::TOptions longBlank = FastRecorderOptions();
    longBlank.NotReadyMs = 1500;
    Attach("cd-rw", longBlank);
    Open();
    V().YesNoAnswers = {true};
    V().Click(C::FullEraseButton);
    ASSERT_EQ(Component().GetState(), bsErasing);

    EXPECT_FALSE(V().CloseWindow());
    ASSERT_EQ(V().Questions.size(), 1u);
    EXPECT_NE(V().Questions[0].find("erase"), std::string::npos) << V().Questions[0];
    EXPECT_EQ(LastLine(), "The window closes when the erase has ended ...");
    EXPECT_EQ(Component().GetState(), bsErasing) << "an erase is not aborted";

    ASSERT_TRUE(WaitUntilClosed());
    EXPECT_TRUE(MemoHas("Erase done."));
    EXPECT_EQ(Component().GetState(), bsIdle);
}

TEST_F(FormClose, WithoutABurnOrAnEraseClosesAtOnce) {
    Attach("dvd+rw");
    Open();
    EXPECT_TRUE(V().CloseWindow());
    EXPECT_TRUE(V().Questions.empty());
}

// A verify spends nothing: the window closes without a question while one runs.
TEST_F(FormClose, DuringAVerifyClosesWithoutAsking) {
    Attach("dvd+rw", SlowCdRecorder());
    Open();
    ChooseSpeedEntry("1x (1,385 KB/s)");
    auto image = MakeImage(2 * 1024 * 1024);
    Burn(image);
    ASSERT_TRUE(WaitForMemoLine("Write done."));
    V().Click(C::VerifyButton);
    ASSERT_EQ(Component().GetState(), bsVerifying);
    EXPECT_TRUE(V().CloseWindow());
    EXPECT_TRUE(V().Questions.empty());
}
} // namespace
