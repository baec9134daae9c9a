// The option check boxes and their edits: enabling, colours, the values applied when an edit
// is left, and the defaults restored when its box is cleared.
#include "iso_maker.h"
#include "window_fixture.h"

#include <QApplication>

namespace {
// Adds to the window fixture what the edits need: a window that is really active, and a way to
// leave an edit so that its value is applied.
class OptionsTest : public WindowTest {
  protected:
    // Keyboard focus moves only within the active window. Without the wait, the edits might get no
    // focus-out event, and the typed values would not be applied.
    void OpenActive() {
        Open();
        QApplication::setActiveWindow(Form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }

    // Types into the edit and moves the focus on, as a user leaving it does.
    void TypeAndLeave(QLineEdit *edit, const QString &text) {
        edit->setFocus(Qt::MouseFocusReason);
        // Selecting the old text makes the typing replace it: 8 typed over 32 gives 8 and not 328.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        // Taking the focus away is what applies the value, so callers may check the component as
        // soon as this returns.
        Form->ImageEdit->setFocus(Qt::MouseFocusReason);
    }

    bool ShowsAsInput(QLineEdit *edit) const {
        return edit->palette().color(QPalette::Base) == Form->palette().color(QPalette::Base);
    }
};

TEST_F(OptionsTest, CacheSizeTakesANumberAndFallsBackToTwo) {
    Attach("dvd+rw");
    OpenActive();
    TImageForm &f = *Form;
    f.CacheSizeCheckBox->setChecked(true);
    EXPECT_TRUE(f.CacheSizeEdit->isEnabled());
    EXPECT_TRUE(ShowsAsInput(f.CacheSizeEdit));
    // Ticking the box only opens the edit; the component keeps the 32 it started with.
    EXPECT_EQ(f.Component().GetCacheSize(), 32u);

    TypeAndLeave(f.CacheSizeEdit, "8");
    EXPECT_EQ(f.CacheSizeEdit->text(), "8");
    EXPECT_EQ(f.Component().GetCacheSize(), 8u);
    // A text that is no number does not bring back the earlier 8: both the edit and the component
    // go to 2.
    TypeAndLeave(f.CacheSizeEdit, "abc");
    EXPECT_EQ(f.CacheSizeEdit->text(), "2");
    EXPECT_EQ(f.Component().GetCacheSize(), 2u);
    TypeAndLeave(f.CacheSizeEdit, "9999"); // more than the component holds: shows what it took
    // The exact limit is left open. The edit and the component have to agree, and the value has to
    // be below what was typed.
    EXPECT_EQ(f.CacheSizeEdit->text().toUInt(), f.Component().GetCacheSize());
    EXPECT_LT(f.Component().GetCacheSize(), 9999u);

    // Starting from 16 makes it visible that clearing the box is what brings back the 2.
    TypeAndLeave(f.CacheSizeEdit, "16");
    f.CacheSizeCheckBox->setChecked(false);
    EXPECT_FALSE(f.CacheSizeEdit->isEnabled());
    EXPECT_FALSE(ShowsAsInput(f.CacheSizeEdit));
    EXPECT_EQ(f.CacheSizeEdit->text(), "2");
    EXPECT_EQ(f.Component().GetCacheSize(), 2u);
}

TEST_F(OptionsTest, VolumeIdIsTrimmedAndClearedWithItsBox) {
    Attach("dvd+rw");
    OpenActive();
    TImageForm &f = *Form;
    f.VolumeIDCheckBox->setChecked(true);
    // The blanks at both ends go, the one inside the name stays.
    TypeAndLeave(f.VolumeIDEdit, "  HOLIDAY 2026  ");
    EXPECT_EQ(f.VolumeIDEdit->text(), "HOLIDAY 2026");
    EXPECT_EQ(f.Component().GetVolumeID(), "HOLIDAY 2026");
    f.VolumeIDCheckBox->setChecked(false);
    EXPECT_EQ(f.Component().GetVolumeID(), "");
    EXPECT_FALSE(ShowsAsInput(f.VolumeIDEdit));
}

TEST_F(OptionsTest, BootImageKeepsOnlyAFileThatExists) {
    Attach("dvd+rw");
    OpenActive();
    TImageForm &f = *Form;
    f.BootImageCheckBox->setChecked(true);
    EXPECT_TRUE(f.BootImageSpeedButton->isEnabled());
    // The edit is read-only to the user, so the text is set from code and the exit handler is
    // called directly instead of typing and leaving.
    f.BootImageEdit->setText("  /no/such/boot.img ");
    f.BootImageEditExit();
    EXPECT_EQ(f.BootImageEdit->text(), "");
    f.BootImageCheckBox->setChecked(false);
    EXPECT_FALSE(f.BootImageSpeedButton->isEnabled());
    EXPECT_FALSE(f.BootImageEdit->isEnabled());
}

TEST_F(OptionsTest, ImportSessionImportsTheSessionShownAndTheLastOneWhenCleared) {
    std::string error;
    WriteSourceTree(Dir / "src", {{"Docs/Notes.txt", 1234}, {"Readme.txt", 10}});
    ASSERT_TRUE(MakeIso(TIsoTool::Genisoimage, "-J", Dir / "src", Dir / "files.iso", &error))
        << error;
    Attach("dvd+rw");
    OpenActive();
    TImageForm &f = *Form;
    Burn(Dir / "files.iso");
    ASSERT_TRUE(WaitForMemoLine("Write done."));

    // The burn above has filled the trace too. Emptying it here means that any read found below
    // comes from the import.
    Rec().ClearTrace();
    f.ImportSessionCheckBox->setChecked(true);
    EXPECT_TRUE(f.ImportSessionEdit->isEnabled());
    EXPECT_TRUE(ShowsAsInput(f.ImportSessionEdit));
    EXPECT_EQ(f.Component().GetImportOutcome(), TImportOutcome::Imported);
    EXPECT_FALSE(Commands(op::Read10).empty()) << "the directory was read from the disc";

    // A text that is not wholly a number counts as 0, although it has a digit in it.
    TypeAndLeave(f.ImportSessionEdit, "x1");
    EXPECT_EQ(f.ImportSessionEdit->text(), "0");
    // 7 is a valid number, so it stays in the edit, but the disc has been written only once and
    // the import finds no such session.
    TypeAndLeave(f.ImportSessionEdit, "7");
    EXPECT_EQ(f.ImportSessionEdit->text(), "7");
    EXPECT_EQ(f.Component().GetImportOutcome(), TImportOutcome::NoSession);

    f.ImportSessionCheckBox->setChecked(false);
    EXPECT_EQ(f.ImportSessionEdit->text(), "0");
    EXPECT_FALSE(f.ImportSessionEdit->isEnabled());
    // The outcome was NoSession just before, so Imported shows that clearing the box ran a new
    // import with session 0.
    EXPECT_EQ(f.Component().GetImportOutcome(), TImportOutcome::Imported);
}

// Each box is set to the opposite of its state at start-up. setChecked() signals only a real
// change, so setting a box to the state it already has would test nothing.
TEST_F(OptionsTest, CheckBoxesWithoutAnEditSetTheirProperty) {
    Attach("dvd+rw");
    Open();
    TImageForm &f = *Form;
    TZavBurnerPro &c = f.Component();
    f.TestWriteCheckBox->setChecked(true);
    f.FinalizeDiscCheckBox->setChecked(true);
    f.UDFBridgeCheckBox->setChecked(true);
    f.JolietFSCheckBox->setChecked(false);
    f.UnderrunProtectionCheckBox->setChecked(false);
    EXPECT_TRUE(c.GetTestWrite());
    EXPECT_TRUE(c.GetFinalizeDisc());
    EXPECT_TRUE(c.GetUDFBridge());
    EXPECT_FALSE(c.GetJolietFileSystem());
    EXPECT_FALSE(c.GetBurnProof());
}
} // namespace
