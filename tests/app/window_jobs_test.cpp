// Burn, abort, erase and verify started from the window's buttons, with their memo lines, the
// progress display and the controls given back.
#include "case_name.h"
#include "iso_maker.h"
#include "scsi/command_trace.h"
#include "window_fixture.h"

#include <QRegularExpression>

#include <atomic>
#include <fstream>

namespace {
// Follows one burn from the click to its end. The checks right after Burn() see the state the
// click itself leaves, before the event loop runs again; the later ones wait for the display and
// then for the closing memo line.
TEST_F(WindowTest, ABurnShowsItsProgressLocksTheControlsAndGivesThemBack) {
    Attach("cd-r", SlowCdRecorder());
    Open();
    ChooseSlowestCdSpeed(*Form);
    const int64_t size = 1200 * 1024;
    auto image = MakeImage(size);
    // This line must vanish when the burn starts, as the comparison of the whole memo below
    // requires.
    Form->MessageMemo->appendPlainText("from before");
    Burn(image);
    EXPECT_EQ(MemoLines(), QStringList({"Writing ISO image to disc ... "}));
    EXPECT_TRUE(Form->AbortButton->isEnabled());
    EXPECT_TRUE(Form->WriteTimer->isActive());
    for (QWidget *w : JobLockedControls())
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    // 1200 * 1024 bytes are 1228800, and divided by 1048576 that is 1.171875, shown as 1.17 MB.
    // The amount done, the percentage and the speed vary from run to run, so just their form is
    // fixed.
    const QRegularExpression amount(R"(^\d+\.\d\d/1\.17 MB \(\d+\.\d\d%\) @ \d+\.00 KB/s$)");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return amount.match(Form->StatusEdit2->text()).hasMatch(); }, 60000))
        << Form->StatusEdit2->text().toStdString();
    EXPECT_EQ(Form->StatusEdit1->text(), " WRITING ");
    // The bar counts sectors: 1228800 bytes / 2048 = 600.
    EXPECT_EQ(Form->ProgressBar->maximum(), 600);
    EXPECT_GT(Form->ProgressBar->value(), 0);

    ASSERT_TRUE(WaitForMemoLine("Write done."));
    EXPECT_EQ(MemoLines(), QStringList({"Writing ISO image to disc ... ", "Write done."}));
    EXPECT_EQ(Form->StatusEdit1->text(), " IDLE ");
    EXPECT_EQ(Form->ProgressBar->value(), 0);
    EXPECT_FALSE(Form->AbortButton->isEnabled());
    EXPECT_FALSE(Form->WriteTimer->isActive());
    for (QWidget *w : JobLockedControls()) // the option edits too, grey while unchecked
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // Reads the disc back last, so that the burn is judged by what was recorded and not by its
    // messages alone.
    EXPECT_TRUE(DiscHoldsImage(DiscBytes(), size));
}

TEST_F(WindowTest, AnAbortEndsTheBurnWithTheUsersReason) {
    Attach("cd-r", SlowCdRecorder());
    Open();
    ChooseSlowestCdSpeed(*Form);
    // The 4 MB image on a slow recorder leaves time to see the burn writing and click Abort before
    // it would finish by itself.
    Burn(MakeImage(4 * 1024 * 1024));
    // Waiting for the status text puts the abort in the middle of writing;
    // AnAbortAsTheBurnStartsIsNotLost covers the moment before that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->StatusEdit1->text() == " WRITING "; }, 60000));
    Click(Form->AbortButton);
    ASSERT_TRUE(WaitForMemoLine("Write done with error (Aborted by user)."));
    EXPECT_FALSE(Form->AbortButton->isEnabled());
    EXPECT_TRUE(Form->BurnButton->isEnabled());
}

// Where the cursor rectangle of a character at the edit's left edge starts: an edit of the same
// place and kind that shows a short text from its left edge.
int LeftEdgeCursor(const QLineEdit &edit) {
    // The reference has the same parent, geometry and read-only state as the edit, so its margins
    // should match. It is a local object and leaves its parent again when the function returns.
    QLineEdit reference(edit.parentWidget());
    reference.setGeometry(edit.geometry());
    reference.setReadOnly(edit.isReadOnly());
    reference.setText(QStringLiteral("0"));
    reference.setCursorPosition(0);
    // Painting into a pixmap makes the edit lay out its text, although it was never shown; the
    // cursor rectangle is asked for after that.
    reference.grab();
    return reference.inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
}

// Whether the edit shows its text from the first character on: where the text starts, found
// from the cursor's place, is not left of the edit's left edge.
bool FirstCharacterShown(QLineEdit &edit) {
    edit.grab(); // lays the text out as a paint would
    QRect cursor = edit.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The width of the text before the cursor, taken from the cursor's x, gives where the first
    // character starts. With a left edge at 2 and 30 pixels before the cursor, a cursor at 32
    // gives 2 and passes; scrolled by 10 it stands at 22, gives -8 and fails.
    int before = edit.fontMetrics().horizontalAdvance(edit.text().left(edit.cursorPosition()));
    return cursor.left() - before >= LeftEdgeCursor(edit);
}

// A BD image of 25 GB (sparse) burned at 2x, aborted once its amount shows: the amount is wider
// than the field and must read from its first digit.
TEST_F(WindowTest, TheAmountOfA25GBBurnReadsFromItsFirstDigit) {
    // Throttling holds the virtual recorder to the chosen speed, so the burn is still running when
    // its amount is read.
    vdrive::TOptions throttled = FastRecorderOptions();
    throttled.Throttle = true;
    Attach("bd-r", throttled);
    Open();
    // The entry is added by hand at the end of the list and selected by that position, so the test
    // does not depend on which speeds the window listed.
    Form->SpeedComboBox->addItem("2x (8,991 KB/s)");
    Form->SpeedComboBox->setCurrentIndex(Form->SpeedComboBox->count() - 1);
    auto image = Dir / "bd.iso";
    std::ofstream(image).close();
    // Growing an empty file sets its length without writing the data, so the 25 GB need hardly any
    // space on the test machine.
    std::filesystem::resize_file(image, 25000000000);
    Burn(image);
    // 25000000000 / 1048576 is 23841.858, shown with a thousands separator as 23,841.86.
    const QRegularExpression amount(R"(^\d+\.\d\d/23,841\.86 MB \(\d+\.\d\d%\) @ \d+\.00 KB/s$)");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return amount.match(Form->StatusEdit2->text()).hasMatch(); }, 60000))
        << Form->StatusEdit2->text().toStdString();
    EXPECT_TRUE(FirstCharacterShown(*Form->StatusEdit2)) << Form->StatusEdit2->text().toStdString();
    // The field is too narrow for the whole text, so the tooltip must carry it in full.
    EXPECT_EQ(Form->StatusEdit2->toolTip(), Form->StatusEdit2->text());
    Click(Form->AbortButton);
    ASSERT_TRUE(WaitForMemoLine("Write done with error (Aborted by user)."));
    // Checked again after the abort, since the end of the job must not leave the field scrolled
    // away from its start.
    EXPECT_TRUE(FirstCharacterShown(*Form->StatusEdit2)) << Form->StatusEdit2->text().toStdString();
}

TEST_F(WindowTest, ATestWriteSaysThatNothingWasRecorded) {
    Attach("cd-r");
    Open();
    Form->TestWriteCheckBox->setChecked(true);
    Burn(MakeImage(3 * 65536));
    // "Write done." is not the last line of a test write, so WaitForMemoLine, which looks at the
    // last line, would never see it; the wait looks for it anywhere in the memo.
    ASSERT_TRUE(QTest::qWaitFor([&] { return MemoLines().contains("Write done."); }, 60000));
    EXPECT_EQ(MemoLines(), QStringList({"Writing ISO image to disc ... ", "Write done.",
                                        "Test write: nothing was recorded on the disc."}));
    // 3 * 65536 bytes in three WRITE(10) commands are 64 KB, or 32 sectors, each.
    EXPECT_EQ(Commands(op::Write10).size(), 3u) << "the blocks were sent as in a real burn";

    // The second burn succeeds on the same CD-R because the test write left it blank.
    Form->TestWriteCheckBox->setChecked(false);
    Burn(MakeImage(3 * 65536));
    ASSERT_TRUE(WaitForMemoLine("Write done."));
    // The line about a test write would come after "Write done.", so the window gets a moment to
    // add it before the memo is compared.
    QTest::qWait(100);
    EXPECT_EQ(MemoLines(), QStringList({"Writing ISO image to disc ... ", "Write done."}));
}

// The window whose Abort the next drive command clicks: the first command after Burn was
// clicked, so the abort comes before anything of the burn reached the drive.
std::atomic<TImageForm *> AbortOnNextCommand{nullptr};

// The exchange takes the pointer and clears it in one step, so the abort is clicked once even if
// commands come from several threads. Later commands find nullptr and do nothing.
void ClickAbortOnce(const char *) {
    if (TImageForm *form = AbortOnNextCommand.exchange(nullptr))
        form->AbortButtonClick();
}

TEST_F(WindowTest, AnAbortAsTheBurnStartsIsNotLost) {
    Attach("cd-r");
    Open();
    // Armed after Open(), because the start-up scan sends commands too and would use up the one
    // click before the burn.
    AbortOnNextCommand = Form.get();
    SetCommandTraceSink(ClickAbortOnce);
    Burn(MakeImage(1024 * 1024));
    // The result is kept instead of asserted at once: a failing ASSERT would leave the test with
    // the sink still installed for the tests that follow.
    bool ended = WaitForMemoLine("Write done with error (Aborted by user).");
    SetCommandTraceSink(nullptr);
    ASSERT_TRUE(ended) << MemoLines().join('|').toStdString();
    // An empty pointer shows that the sink did fire, so the abort came from a command of the burn.
    // No WRITE and no CLOSE may follow it.
    EXPECT_EQ(AbortOnNextCommand.load(), nullptr) << "the burn sent no command";
    EXPECT_TRUE(Commands(op::Write10).empty());
    EXPECT_TRUE(Commands(op::CloseTrackSession).empty());
    EXPECT_TRUE(Form->BurnButton->isEnabled());
}

TEST_F(WindowTest, ARefusedBurnSaysWhyAndLeavesTheControlsAlone) {
    Attach("dvd+rw");
    Open();
    Form->TestWriteCheckBox->setChecked(true);
    // The image is fine and the disc is writable; the test write checked above is what a DVD+RW
    // cannot do.
    Burn(MakeImage(64 * 1024));
    QStringList lines = MemoLines();
    // The count is asserted, not just expected, because the lines are then read by index.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Write ISO image failed.");
    EXPECT_TRUE(lines[1].startsWith("Error: A DVD+RW disc has no test write"))
        << lines[1].toStdString();
    EXPECT_FALSE(Form->WriteTimer->isActive());
    EXPECT_FALSE(Form->AbortButton->isEnabled());
    EXPECT_TRUE(Form->DriverComboBox->isEnabled());
    EXPECT_TRUE(Commands(op::Write10).empty());
}

// A field of blanks and a path that does not exist are both trimmed in place and then ignored. In
// contrast to a refused burn, the memo keeps its old text and no error is shown.
TEST_F(WindowTest, BurnWithoutAnExistingImageDoesNothing) {
    Attach("dvd+rw");
    Open();
    for (const char *field : {"   ", "  /no/such/image.iso "}) {
        Form->MessageMemo->setPlainText("from before");
        Form->ImageEdit->setText(field);
        Click(Form->BurnButton);
        EXPECT_EQ(Form->ImageEdit->text(), QString(field).trimmed());
        EXPECT_EQ(MemoLines(), QStringList({"from before"}));
        EXPECT_FALSE(Form->WriteTimer->isActive());
    }
    // Open() clears the trace after the start-up scan, so an empty one means that neither click
    // sent the drive a single command.
    EXPECT_TRUE(Rec().Trace().empty());
}

struct TEraseCase {
    const char *Name;
    bool Quick;
    const char *StartLine;
    uint8_t BlankType; // BLANK byte 1, low three bits: 0 the whole disc, 1 minimal
};
inline void PrintTo(const TEraseCase &c, std::ostream *os) { *os << c.Name; }

class EraseButton : public WindowTest, public ::testing::WithParamInterface<TEraseCase> {};

// Runs once per row of EraseCases and checks both ends: the memo's opening line and the blanking
// type that reached the drive.
TEST_P(EraseButton, ErasesTheWayItsCaptionSays) {
    const TEraseCase &c = GetParam();
    Attach("cd-rw");
    Open();
    Click(c.Quick ? Form->QuickEraseButton : Form->FullEraseButton);
    EXPECT_TRUE(Form->EraseTimer->isActive());
    EXPECT_FALSE(Form->AbortButton->isEnabled()) << "an erase cannot be aborted";
    ASSERT_TRUE(WaitForMemoLine("Erase done."));
    EXPECT_EQ(MemoLines(), QStringList({c.StartLine, "Erase done."}));
    EXPECT_FALSE(Form->EraseTimer->isActive());
    EXPECT_TRUE(Form->QuickEraseButton->isEnabled());
    auto blanks = Commands(op::Blank);
    // Exactly one BLANK must have been sent, and the ASSERT guards the index below.
    ASSERT_EQ(blanks.size(), 1u);
    // The mask drops the other bits of byte 1, such as the one asking the drive to return at once,
    // which are not this test's concern.
    EXPECT_EQ(blanks[0].Cdb[1] & 0x07, c.BlankType);
}

// The two buttons differ in their opening line as well as in the blanking type, so swapped
// handlers would fail on both.
const TEraseCase EraseCases[] = {
    {"Quick", true, "Erasing disc ...", 1},
    {"Full", false, "Start erasing disc ...", 0},
};
INSTANTIATE_TEST_SUITE_P(Window, EraseButton, ::testing::ValuesIn(EraseCases), TCaseName());

TEST_F(WindowTest, EraseRefusesAnEmptyDriveAndADiscThatCannotBeErased) {
    vdrive::TOptions trayStaysOpen = FastRecorderOptions();
    // The tray takes so long to close again that the first drive stays not ready for the rest of
    // the test.
    trayStaysOpen.TrayOpenMs = 600000;
    Attach("cd-rw", trayStaysOpen);
    Attach("cd-r");
    Open();
    Form->DriverComboBox->setCurrentIndex(0);
    // Qt emits activated() for a choice by the user, not for setCurrentIndex(), so the signal is
    // sent by hand to make the window switch drives.
    emit Form->DriverComboBox->activated(0);
    Click(Form->EjectButton);
    Click(Form->FullEraseButton);
    EXPECT_EQ(MemoLines(), QStringList({"Drive not ready."}));

    Form->DriverComboBox->setCurrentIndex(1);
    emit Form->DriverComboBox->activated(1);
    Click(Form->QuickEraseButton);
    EXPECT_EQ(MemoLines(), QStringList({"Disc is not erasable."}));
    EXPECT_FALSE(Form->EraseTimer->isActive());
    // The second argument picks the recorder: neither the open drive nor the one with the CD-R may
    // have received a BLANK.
    EXPECT_TRUE(Commands(op::Blank, 0).empty());
    EXPECT_TRUE(Commands(op::Blank, 1).empty());
}

TEST_F(WindowTest, VerifyComparesTheDiscWithTheImageFieldsFile) {
    Attach("dvd+rw");
    Open();
    const int64_t size = 300 * 1024;
    auto image = MakeImage(size);
    Burn(image);
    ASSERT_TRUE(WaitForMemoLine("Write done."));

    Click(Form->VerifyButton);
    EXPECT_TRUE(Form->AbortButton->isEnabled());
    EXPECT_TRUE(Form->BurnButton->isEnabled()) << "a verify disables nothing";
    ASSERT_TRUE(WaitForMemoLine("Verifying done, all files okay."));
    EXPECT_FALSE(Form->AbortButton->isEnabled());
    EXPECT_FALSE(Commands(op::Read10).empty());

    {
        std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
        // Byte 5 of sector 100 is changed, at offset 204805 of an image of 150 sectors. The file
        // keeps its size and the disc its content, so the verify has to find the difference by
        // comparing data.
        f.seekp(100 * 2048 + 5);
        f.put('\0');
    }
    Click(Form->VerifyButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return MemoLines().last().startsWith("Verifying done with error ("); }, 60000));
    EXPECT_TRUE(MemoLines().last().endsWith(")."));
    // The reason must lead to the damaged place, so it has to contain the sector's number.
    EXPECT_TRUE(MemoLines().last().contains("100")) << MemoLines().last().toStdString();
    EXPECT_FALSE(Form->AbortButton->isEnabled());
}
TEST_F(WindowTest, VerifyWithoutAnImageReadsBackTheFilesOfTheLastSession) {
    std::string error;
    WriteSourceTree(Dir / "src", {{"Docs/Notes.txt", 70000}, {"Readme.txt", 10}});
    ASSERT_TRUE(MakeIso(TIsoTool::Genisoimage, "-J", Dir / "src", Dir / "files.iso", &error))
        << error;
    Attach("dvd+rw");
    Open();
    // The answer is checked without waiting: it has to be in the memo by the time the click
    // returns.
    Click(Form->VerifyButton); // a blank disc and no image: nothing could be proven
    EXPECT_EQ(MemoLines().last().toStdString(),
              "Verifying done with error (Nothing to verify: the disc holds no ISO 9660 "
              "session).");
    EXPECT_FALSE(Form->AbortButton->isEnabled());

    Burn(Dir / "files.iso");
    ASSERT_TRUE(WaitForMemoLine("Write done."));
    // With the field empty there is no image to compare with, so the verify has to take the list
    // of files from the disc itself. The trace is cleared so that the reads counted below belong
    // to this verify.
    Form->ImageEdit->clear();
    Rec().ClearTrace();
    Click(Form->VerifyButton);
    ASSERT_TRUE(WaitForMemoLine("Verifying done, all files okay."));
    EXPECT_GT(Form->Component().Context().Tree.FileCount, 0);
    EXPECT_FALSE(Commands(op::Read10).empty());
}

// Disc A has a large file before Same.txt; disc B, burned over it, holds Same.txt alone, at a
// sector of its own. What the verify of A imported must not be read on B.
TEST_F(WindowTest, VerifyWithoutAnImageReadsTheDiscNowInTheDrive) {
    std::string error;
    // Big.bin takes 300 sectors, which pushes A's Same.txt or Big.bin itself far beyond the end of
    // the small image B. The two Same.txt differ in size, 10 and 20 bytes, so it can be told whose
    // entry was imported.
    WriteSourceTree(Dir / "a", {{"Big.bin", 600 * 1024}, {"Same.txt", 10}});
    WriteSourceTree(Dir / "b", {{"Same.txt", 20}});
    for (const char *name : {"a", "b"})
        ASSERT_TRUE(MakeIso(TIsoTool::Genisoimage, "-J", Dir / name,
                            Dir / (std::string(name) + ".iso"), &error))
            << error;
    Attach("dvd+rw");
    Open();
    Burn(Dir / "a.iso");
    ASSERT_TRUE(WaitForMemoLine("Write done."));
    Form->ImageEdit->clear();
    Click(Form->VerifyButton);
    ASSERT_TRUE(WaitForMemoLine("Verifying done, all files okay."));

    Burn(Dir / "b.iso");
    ASSERT_TRUE(WaitForMemoLine("Write done."));
    Form->ImageEdit->clear();
    Rec().ClearTrace();
    Click(Form->VerifyButton);
    // Waits for either outcome, so that a failed verify is reported with its reason at once and
    // not as a timeout.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return MemoLines().last().startsWith("Verifying done"); }, 60000));
    EXPECT_EQ(MemoLines().last().toStdString(), "Verifying done, all files okay.");
    const TImportedTree &tree = Form->Component().Context().Tree;
    // Asserted before the table is indexed. One file of 20 bytes means that the tree was read anew
    // from disc B and not kept from A.
    ASSERT_EQ(tree.FileCount, 1) << "disc B's file alone";
    EXPECT_EQ(tree.FileTable[0]->Size, 20u);
    const uint32_t sectorsOfB = SectorsOfFile(Dir / "b.iso");
    // Bytes 2 to 5 of a READ(10) hold the start sector, high byte first. A start at or past the
    // end of B's image could come only from A's layout.
    for (const auto &read : Commands(op::Read10))
        EXPECT_LT(GetBE32(&read.Cdb[2]), sectorsOfB) << "a read of disc A's layout";

    // A session the disc does not have is no verify that passes.
    Form->ImportSessionCheckBox->setChecked(true);
    // The disc was burned as a single session, so session 4 does not exist and the verify must end
    // in an error instead of passing with no files checked.
    Form->ImportSessionEdit->setText("4");
    Click(Form->VerifyButton);
    EXPECT_EQ(MemoLines().last().toStdString(),
              "Verifying done with error (Nothing to verify: the disc has no session 4).");
}
} // namespace
