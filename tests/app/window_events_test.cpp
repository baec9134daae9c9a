// The Qt view passes the user's events to the form's entry points, and the form's settings
// back to the widgets without running a handler.
#include "app/qt/form_widgets.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QMimeData>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>

#include <thread>

namespace {
// Drives the Qt window with clicks, keys and sent events, then reads the widgets, the component's
// settings or the commands the recorder got. Several tests make the same change twice, once as the
// user and once through a setter of Window, and the component shows whether a handler ran. Jobs,
// timers and wakeups are followed by turning the event loop, as their effects reach the form
// through it.
TEST_F(WindowTest, AButtonsClickRunsItsHandlerOnlyWhileItIsEnabled) {
    Attach("dvd+rw");
    Open();
    W<QLineEdit>(C::ImageEdit)->setText("  /no/such/image.iso ");
    Click(C::BurnButton);
    EXPECT_EQ(W<QLineEdit>(C::ImageEdit)->text(), "/no/such/image.iso") << "Burn trimmed it";

    // Set on the widget directly; the blanks around the next text are the probe, since the handler
    // would trim them.
    W(C::BurnButton)->setEnabled(false);
    W<QLineEdit>(C::ImageEdit)->setText("  untouched ");
    Click(C::BurnButton); // a disabled button ignores the click
    EXPECT_EQ(W<QLineEdit>(C::ImageEdit)->text(), "  untouched ");
}

TEST_F(WindowTest, ACheckBoxClickRunsItsHandlerAndSettingItDoesNot) {
    Attach("dvd+rw");
    Open();
    Click(C::TestWriteCheckBox);
    EXPECT_TRUE(W<QCheckBox>(C::TestWriteCheckBox)->isChecked());
    EXPECT_TRUE(Component().GetTestWrite());

    // The click left the component's setting true. A handler run by this call would make it false,
    // so box and component differ on purpose afterwards.
    Window->SetChecked(C::TestWriteCheckBox, false);
    EXPECT_FALSE(W<QCheckBox>(C::TestWriteCheckBox)->isChecked());
    EXPECT_TRUE(Component().GetTestWrite()) << "setting the box ran its handler";

    Click(C::CacheSizeCheckBox);
    EXPECT_TRUE(W(C::CacheSizeEdit)->isEnabled());
    EXPECT_EQ(W<QLineEdit>(C::CacheSizeEdit)->palette().color(QPalette::Base),
              Window->palette().color(QPalette::Base));
}

TEST_F(WindowTest, ChoosingADriveInTheListMakesItCurrentAndSettingTheListDoesNot) {
    Attach("cd-r");
    Attach("bd-re");
    Open();
    auto *list = W<QComboBox>(C::DriverComboBox);
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->itemText(0).startsWith("virtual: PLIVANTO VIRTUAL"));
    Window->SetItemIndex(C::DriverComboBox, 0);
    // Entry 0 is the CD-R drive, yet the component still reports the BD-RE of entry 1: list and
    // component disagree until the user chooses.
    EXPECT_EQ(Component().GetDiscType(), dtBDRE) << "setting the list ran its handler";

    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down); // activated by the user
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(Component().GetDiscType(), dtBDRE);
    // The step down chose the BD-RE drive, which was current already; this step up is the one that
    // changes the component's drive and so proves that the handler ran.
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(Component().GetDiscType(), dtCDR);
}

TEST_F(WindowTest, OpeningTheSpeedListRefillsItFirst) {
    vdrive::TOptions cd = FastRecorderOptions();
    cd.MaxWriteSpeedKBs = 1411;
    Attach("cd-r", cd);
    Open();
    auto *list = W<QComboBox>(C::SpeedComboBox);
    ASSERT_EQ(list->count(), 1);
    // The refill has to happen within this call: the count is read right after it, without another
    // turn of the event loop. The list grows from one entry to three.
    list->showPopup();
    list->hidePopup();
    EXPECT_EQ(list->count(), 3) << "Max, 8x and 4x";
    EXPECT_EQ(list->itemText(1), "8x (1,411 KB/s)");
    EXPECT_GT(CommandCount(op::SetCdSpeed), 0u);
}

struct TFocusCase {
    const char *Name;
    Qt::FocusReason Reason;
    bool Left; // the edit's exit handler runs
};

// The focus moving to another control leaves the edit; another window or a menu does not.
TEST_F(WindowTest, AnEditIsLeftWhenTheFocusMovesToAnotherControl) {
    Attach("dvd+rw");
    Open();
    Click(C::VolumeIDCheckBox);
    auto *edit = W<QLineEdit>(C::VolumeIDEdit);
    const TFocusCase cases[] = {{"another window", Qt::ActiveWindowFocusReason, false},
                                {"a menu", Qt::PopupFocusReason, false},
                                {"a click elsewhere", Qt::MouseFocusReason, true},
                                {"the Tab key", Qt::TabFocusReason, true}};
    // Numbers the ids, so each case types a text the component does not hold yet. A handler that
    // runs when it should not then shows as a changed id.
    int typed = 0;
    for (const TFocusCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string id = "ID" + std::to_string(++typed);
        edit->setText(QString::fromStdString("  " + id));
        const std::string before = Component().GetVolumeID();
        // Only the event is sent, the focus itself does not move. The reason it carries is thus
        // the one thing that differs between the cases.
        QFocusEvent out(QEvent::FocusOut, c.Reason);
        QApplication::sendEvent(edit, &out);
        EXPECT_EQ(Component().GetVolumeID(), c.Left ? id : before);
    }
    Window->SetText(C::VolumeIDEdit, "SET");
    // The fourth case was the last to leave the edit, with ID4 typed; SET must appear in the edit
    // alone.
    EXPECT_EQ(Component().GetVolumeID(), "ID4") << "setting the text ran a handler";
}

TEST_F(WindowTest, ARunningTimerTicksTheForm) {
    Attach("dvd+rw");
    Open();
    // Empty before the timer starts, so the idle status awaited below can only come from a tick.
    ASSERT_EQ(W<QLineEdit>(C::StatusEdit1)->text(), "");
    Window->StartTimer(TFormTimer::WriteTimer);
    EXPECT_TRUE(Window->TimerRunning(TFormTimer::WriteTimer));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return W<QLineEdit>(C::StatusEdit1)->text() == " IDLE "; }, 60000));
    Window->StopTimer(TFormTimer::WriteTimer);
    EXPECT_FALSE(Window->TimerRunning(TFormTimer::WriteTimer));
}

TEST_F(WindowTest, ChoosingAnImageInTheDialogFillsTheImageField) {
    Open();
    auto image = WriteImage(Dir / "chosen.iso", 4096);
    QFileDialog *dialog = Window->Dialog(TFileDialog::OpenDialog);
    // Queued before the click, because the click returns only after the dialog has closed: the
    // timer fires inside the dialog's own event loop and makes the choice there.
    QTimer::singleShot(0, dialog, [&] {
        dialog->selectFile(QString::fromStdString(image.string()));
        // QFileDialog's accept() is protected, so it is called by name as a slot.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    Click(C::ImageSpeedButton);
    EXPECT_EQ(W<QLineEdit>(C::ImageEdit)->text().toStdString(), image.string());
}

// Where the cursor rectangle of a character at the edit's left edge starts: an edit of the same
// place and kind that shows a short text from its left edge.
int LeftEdgeCursor(const QLineEdit &edit) {
    QLineEdit reference(edit.parentWidget());
    reference.setGeometry(edit.geometry());
    reference.setReadOnly(edit.isReadOnly());
    reference.setText(QStringLiteral("0"));
    reference.setCursorPosition(0);
    // Painting into a pixmap lays the text out, so the cursor rectangle asked for next is up to
    // date.
    reference.grab();
    return reference.inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
}

// Whether the edit shows its text from the first character on.
bool FirstCharacterShown(QLineEdit &edit) {
    edit.grab(); // lays the text out as a paint would
    QRect cursor = edit.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The width of the text in front of the cursor. Taken from the cursor's x, it gives the place
    // where the first character starts: with the edge at 4, a cursor at 204 and 300 pixels before
    // it, that is -96, so the start is scrolled out of view. With the cursor at position 0 the
    // width is 0 and the cursor stands at the edge itself.
    int before = edit.fontMetrics().horizontalAdvance(edit.text().left(edit.cursorPosition()));
    return cursor.left() - before >= LeftEdgeCursor(edit);
}

TEST_F(WindowTest, AFieldShownFromItsStartShowsItsFirstDigitAndTheWholeTextAsItsHint) {
    Open();
    const std::string amount = "11,920.93/23,841.86 MB (50.00%) @ 8991.00 KB/s";
    auto *field = W<QLineEdit>(C::StatusEdit2);
    Window->SetText(C::StatusEdit2, amount);
    // A cursor at the end scrolls a text wider than the field to its tail, which gives
    // ShowFromStart something to undo.
    field->setCursorPosition(int(amount.size()));
    Window->ShowFromStart(C::StatusEdit2);
    EXPECT_TRUE(FirstCharacterShown(*field));
    EXPECT_EQ(field->toolTip().toStdString(), amount);
}

TEST_F(WindowTest, EnabledIsAControlsOwnState) {
    Open();
    Window->SetEnabled(C::OptionsGroupBox, false);
    // Qt's isEnabled() is false for a child of a disabled group, whereas Enabled must tell what
    // was set on the control itself.
    EXPECT_FALSE(W(C::TestWriteCheckBox)->isEnabled());
    EXPECT_TRUE(Window->Enabled(C::TestWriteCheckBox)) << "a child keeps its own state";
    EXPECT_FALSE(Window->Enabled(C::OptionsGroupBox));
    Window->SetEnabled(C::OptionsGroupBox, true);
    EXPECT_TRUE(W(C::TestWriteCheckBox)->isEnabled());
}

// A wakeup from a job's thread runs the form's messages on the window's thread.
TEST_F(WindowTest, AJobsEndReachesTheFormThroughTheEventLoop) {
    Attach("dvd+rw");
    Open();
    std::thread waker([&] { Window->WakeFromAnyThread(); });
    // Joined first, so the wakeup has been made before the events are processed.
    waker.join();
    QCoreApplication::processEvents(); // nothing was posted: nothing to show
    EXPECT_TRUE(MemoLines().isEmpty());
    Burn(WriteImage(Dir / "image.iso", 64 * 1024));
    ASSERT_TRUE(WaitForMemoLine("Write done."));
    EXPECT_GT(CommandCount(op::Write10), 0u);
}

TEST_F(WindowTest, ABurnClickedShowsItsProgressAndGivesTheControlsBack) {
    Attach("cd-r", SlowCdRecorder());
    Open();
    Window->AddItem(C::SpeedComboBox, "4x (706 KB/s)");
    // The list holds a single entry after opening, so the added speed is entry 1. The slow speed
    // leaves time to see the progress.
    Window->SetItemIndex(C::SpeedComboBox, 1);
    // 1200 * 1024 is 1,228,800 bytes: 1.17 MB in the status text, and 600 blocks of 2048 bytes,
    // the progress bar's maximum below.
    const int64_t size = 1200 * 1024;
    auto image = WriteImage(Dir / "image.iso", size);
    Burn(image);
    EXPECT_EQ(MemoLines(), QStringList({"Writing ISO image to disc ... "}));
    EXPECT_TRUE(W(C::AbortButton)->isEnabled());
    EXPECT_FALSE(W(C::BurnButton)->isEnabled());
    EXPECT_FALSE(W(C::CacheSizeEdit)->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return W<QLineEdit>(C::StatusEdit2)->text().contains("/1.17 MB ("); }, 60000));
    EXPECT_EQ(W<QLineEdit>(C::StatusEdit1)->text(), " WRITING ");
    EXPECT_EQ(W<QProgressBar>(C::ProgressBar)->maximum(), 600);
    ASSERT_TRUE(WaitForMemoLine("Write done."));
    // The bar is back at 0 once the job has ended, not left at its maximum.
    EXPECT_EQ(W<QProgressBar>(C::ProgressBar)->value(), 0);
    EXPECT_FALSE(W(C::AbortButton)->isEnabled());
    EXPECT_TRUE(W(C::BurnButton)->isEnabled());
    EXPECT_GT(CommandCount(op::Write10), 0u);
}

class WindowClose : public WindowTest {};

TEST_F(WindowClose, WithoutAJobClosesAtOnce) {
    Attach("dvd+rw");
    Open();
    int asked = 0;
    // Would answer yes, but the count must stay 0: with no job the window closes without a
    // question.
    Window->AskYesNoDialog = [&](const QString &) { return ++asked, true; };
    EXPECT_TRUE(Window->close());
    EXPECT_EQ(asked, 0);
}

// The close box asks the form; while an erase runs it keeps the window until the erase's end,
// then the form closes it.
TEST_F(WindowClose, DuringAnEraseAsksAndClosesAtItsEnd) {
    vdrive::TOptions longBlank = FastRecorderOptions();
    longBlank.NotReadyMs = 1500;
    Attach("cd-rw", longBlank);
    Open();
    QString question;
    Window->AskYesNoDialog = [&](const QString &q) { return question = q, true; };
    Click(C::FullEraseButton);
    ASSERT_EQ(Component().GetState(), bsErasing);
    // The answer was yes, and close() still returns false, as the erase has not ended; the window
    // hides later, while the event loop turns.
    EXPECT_FALSE(Window->close());
    EXPECT_TRUE(question.contains("erase")) << question.toStdString();
    EXPECT_TRUE(Window->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Window->isVisible(); }, 60000));
    EXPECT_TRUE(MemoLines().contains("Erase done."));
}

// The Documentation label opens the README as a local file with the desktop's program.
class TUrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> Opened;
  public slots:
    // QDesktopServices calls the handler by its method name, so this has to be a slot of a
    // Q_OBJECT class.
    void Open(const QUrl &url) { Opened << url; }
};

TEST_F(WindowTest, TheDocumentationLabelOpensTheReadme) {
    Open();
    TUrlCatcher catcher;
    // Takes file URLs for the whole process, so the click lands in the catcher instead of starting
    // a program. It is taken off again right after the click, before the catcher goes out of
    // scope.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    QTest::mouseClick(W(C::WebLabel), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.Opened.size(), 1);
    EXPECT_TRUE(catcher.Opened[0].isLocalFile());
    EXPECT_TRUE(catcher.Opened[0].toLocalFile().endsWith("/README.md"));
}
} // namespace

#include "window_events_test.moc"
