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
// A CD recorder with a small buffer that writes at the speed chosen, so that a burn of a
// megabyte at 4x is seen while it writes (at its maximum speed it would not wait).
vdrive::TOptions SlowCdRecorder() {
    vdrive::TOptions o = FastRecorderOptions();
    o.Throttle = true;
    o.BufferBytes = 64 * 1024;
    return o;
}

void ChooseSlowestCdSpeed(TImageForm &form) {
    form.SpeedComboBox->addItem("4x (706 KB/s)");
    form.SpeedComboBox->setCurrentIndex(form.SpeedComboBox->count() - 1);
}

TEST_F(WindowTest, ABurnShowsItsProgressLocksTheControlsAndGivesThemBack) {
    Attach("cd-r", SlowCdRecorder());
    Open();
    ChooseSlowestCdSpeed(*Form);
    const int64_t size = 1200 * 1024;
    auto image = MakeImage(size);
    Form->MessageMemo->appendPlainText("from before");
    Burn(image);
    EXPECT_EQ(MemoLines(), QStringList({"Writing ISO image to disc ... "}));
    EXPECT_TRUE(Form->AbortButton->isEnabled());
    EXPECT_TRUE(Form->WriteTimer->isActive());
    for (QWidget *w : JobLockedControls())
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    const QRegularExpression amount(R"(^\d+\.\d\d/1\.17 MB \(\d+\.\d\d%\) @ \d+\.00 KB/s$)");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return amount.match(Form->StatusEdit2->text()).hasMatch(); }, 60000))
        << Form->StatusEdit2->text().toStdString();
    EXPECT_EQ(Form->StatusEdit1->text(), " WRITING ");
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
    EXPECT_TRUE(DiscHoldsImage(DiscBytes(), size));
}

TEST_F(WindowTest, AnAbortEndsTheBurnWithTheUsersReason) {
    Attach("cd-r", SlowCdRecorder());
    Open();
    ChooseSlowestCdSpeed(*Form);
    Burn(MakeImage(4 * 1024 * 1024));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->StatusEdit1->text() == " WRITING "; }, 60000));
    Click(Form->AbortButton);
    ASSERT_TRUE(WaitForMemoLine("Write done with error (Aborted by user)."));
    EXPECT_FALSE(Form->AbortButton->isEnabled());
    EXPECT_TRUE(Form->BurnButton->isEnabled());
}

// The window whose Abort the next drive command clicks: the first command after Burn was
// clicked, so the abort comes before anything of the burn reached the drive.
std::atomic<TImageForm *> AbortOnNextCommand{nullptr};

void ClickAbortOnce(const char *) {
    if (TImageForm *form = AbortOnNextCommand.exchange(nullptr))
        form->AbortButtonClick();
}

TEST_F(WindowTest, AnAbortAsTheBurnStartsIsNotLost) {
    Attach("cd-r");
    Open();
    AbortOnNextCommand = Form.get();
    SetCommandTraceSink(ClickAbortOnce);
    Burn(MakeImage(1024 * 1024));
    bool ended = WaitForMemoLine("Write done with error (Aborted by user).");
    SetCommandTraceSink(nullptr);
    ASSERT_TRUE(ended) << MemoLines().join('|').toStdString();
    EXPECT_EQ(AbortOnNextCommand.load(), nullptr) << "the burn sent no command";
    EXPECT_TRUE(Commands(op::Write10).empty());
    EXPECT_TRUE(Commands(op::CloseTrackSession).empty());
    EXPECT_TRUE(Form->BurnButton->isEnabled());
}

TEST_F(WindowTest, ARefusedBurnSaysWhyAndLeavesTheControlsAlone) {
    Attach("dvd+rw");
    Open();
    Form->TestWriteCheckBox->setChecked(true);
    Burn(MakeImage(64 * 1024));
    QStringList lines = MemoLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Write ISO image failed.");
    EXPECT_TRUE(lines[1].startsWith("Error: A DVD+RW disc has no test write"))
        << lines[1].toStdString();
    EXPECT_FALSE(Form->WriteTimer->isActive());
    EXPECT_FALSE(Form->AbortButton->isEnabled());
    EXPECT_TRUE(Form->DriverComboBox->isEnabled());
    EXPECT_TRUE(Commands(op::Write10).empty());
}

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
    ASSERT_EQ(blanks.size(), 1u);
    EXPECT_EQ(blanks[0].Cdb[1] & 0x07, c.BlankType);
}

const TEraseCase EraseCases[] = {
    {"Quick", true, "Erasing disc ...", 1},
    {"Full", false, "Start erasing disc ...", 0},
};
INSTANTIATE_TEST_SUITE_P(Window, EraseButton, ::testing::ValuesIn(EraseCases), TCaseName());

TEST_F(WindowTest, EraseRefusesAnEmptyDriveAndADiscThatCannotBeErased) {
    vdrive::TOptions trayStaysOpen = FastRecorderOptions();
    trayStaysOpen.TrayOpenMs = 600000;
    Attach("cd-rw", trayStaysOpen);
    Attach("cd-r");
    Open();
    Form->DriverComboBox->setCurrentIndex(0);
    emit Form->DriverComboBox->activated(0);
    Click(Form->EjectButton);
    Click(Form->FullEraseButton);
    EXPECT_EQ(MemoLines(), QStringList({"Drive not ready."}));

    Form->DriverComboBox->setCurrentIndex(1);
    emit Form->DriverComboBox->activated(1);
    Click(Form->QuickEraseButton);
    EXPECT_EQ(MemoLines(), QStringList({"Disc is not erasable."}));
    EXPECT_FALSE(Form->EraseTimer->isActive());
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
        f.seekp(100 * 2048 + 5);
        f.put('\0');
    }
    Click(Form->VerifyButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return MemoLines().last().startsWith("Verifying done with error ("); }, 60000));
    EXPECT_TRUE(MemoLines().last().endsWith(")."));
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
    Click(Form->VerifyButton); // a blank disc and no image: nothing could be proven
    EXPECT_EQ(MemoLines().last().toStdString(),
              "Verifying done with error (Nothing to verify: the image field names no file and "
              "the disc holds no files to read back).");
    EXPECT_FALSE(Form->AbortButton->isEnabled());

    Burn(Dir / "files.iso");
    ASSERT_TRUE(WaitForMemoLine("Write done."));
    Form->ImageEdit->clear();
    Rec().ClearTrace();
    Click(Form->VerifyButton);
    ASSERT_TRUE(WaitForMemoLine("Verifying done, all files okay."));
    EXPECT_GT(Form->Component().Context().Tree.FileCount, 0);
    EXPECT_FALSE(Commands(op::Read10).empty());
}
} // namespace
