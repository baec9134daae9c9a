// Closing the window while a job runs: a burn or an erase asks first; to close anyway aborts
// the burn (an erase cannot be aborted), waits for the job's end in view, then closes.
#include "window_fixture.h"

namespace {
// Closes the window during a burn, during an erase and with no job, and checks what happens to
// each job. The fixture puts a callback in place of the form's question: it counts the calls,
// keeps the text and returns Answer, so a test changes the reply by setting that field between two
// closes. While a job runs, close() returns false; the tests then turn the event loop until the
// window hides.
class WindowClose : public WindowTest {
  protected:
    int Asked = 0;
    bool Answer = false;
    QString Question;

    void Open() {
        WindowTest::Open();
        Form->AskToClose = [this](const QString &question) {
            ++Asked;
            Question = question;
            return Answer;
        };
    }

    // Turns the event loop while it waits, so the job's end can reach the form; false when the
    // window still shows after 60 s.
    bool WaitUntilClosed() {
        return QTest::qWaitFor([&] { return !Form->isVisible(); }, 60000);
    }
};

TEST_F(WindowClose, DuringABurnAsksThenAbortsWaitsForTheEndAndCloses) {
    Attach("cd-r", SlowCdRecorder());
    Open();
    ChooseSlowestCdSpeed(*Form);
    Burn(MakeImage(4 * 1024 * 1024));
    // The close must meet a running burn, so the test goes on only once the status says so.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->StatusEdit1->text() == " WRITING "; }, 60000));

    EXPECT_FALSE(Form->close()) << "the answer was no";
    EXPECT_EQ(Asked, 1);
    EXPECT_TRUE(Question.contains("burn")) << Question.toStdString();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Form->Component().GetState(), bsWriting) << "the burn goes on";

    Answer = true;
    EXPECT_FALSE(Form->close()) << "the window stays until the burn has ended";
    EXPECT_EQ(Asked, 2);
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(MemoLines().last(), "Aborting the burn: the window closes when it has ended ...");
    // The abort is already under way, so this close neither asks again nor succeeds.
    EXPECT_FALSE(Form->close()) << "asked once";
    EXPECT_EQ(Asked, 2);

    ASSERT_TRUE(WaitUntilClosed());
    EXPECT_TRUE(MemoLines().contains("Write done with error (Aborted by user)."))
        << MemoLines().join('|').toStdString();
    EXPECT_EQ(Form->Component().GetState(), bsIdle);
    EXPECT_FALSE(Commands(op::CloseTrackSession).empty()) << "the job ran its closing sequence";
    // 4 MiB / 65536 is 64, so fewer than 64 writes may have reached the recorder.
    EXPECT_LT(Commands(op::Write10).size(), size_t(4 * 1024 * 1024 / 65536))
        << "the burn stopped short of the image's end";
}

TEST_F(WindowClose, DuringAnEraseAsksThenWaitsForItsEnd) {
    vdrive::TOptions longBlank = FastRecorderOptions();
    // Stretches the erase, so that it still runs when close() is called.
    longBlank.NotReadyMs = 1500;
    Attach("cd-rw", longBlank);
    Open();
    Answer = true;
    Click(Form->FullEraseButton);
    ASSERT_EQ(Form->Component().GetState(), bsErasing);

    EXPECT_FALSE(Form->close());
    EXPECT_EQ(Asked, 1);
    EXPECT_TRUE(Question.contains("erase")) << Question.toStdString();
    EXPECT_EQ(MemoLines().last(), "The window closes when the erase has ended ...");
    EXPECT_EQ(Form->Component().GetState(), bsErasing) << "an erase is not aborted";

    ASSERT_TRUE(WaitUntilClosed());
    EXPECT_TRUE(MemoLines().contains("Erase done.")) << MemoLines().join('|').toStdString();
    EXPECT_EQ(Form->Component().GetState(), bsIdle);
}

TEST_F(WindowClose, WithoutABurnOrAnEraseClosesAtOnce) {
    Attach("dvd+rw");
    Open();
    EXPECT_TRUE(Form->close());
    EXPECT_EQ(Asked, 0);
}
} // namespace
