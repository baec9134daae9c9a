// Start-up: the layout, the fonts, the settings shown, and the drive list with and without
// drives.
#include "display_text.h"
#include "window_fixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QStyleOptionButton>

namespace {
// The background colour an edit or a memo's viewport is drawn with, taken from its palette.
QColor BaseOf(QWidget *w) { return w->palette().color(QPalette::Base); }

// Checks the window as it first appears with one drive attached. Both sides are looked at, the
// widgets and the component behind them, so that a default changed in only one of them is noticed.
TEST_F(WindowTest, StartsWithTheComponentsSettingsAndTheLastDriveCurrent) {
    Attach("dvd+rw");
    Open();
    TImageForm &f = *Form;
    // The count is asserted first, because the text of the current entry says little if the list
    // is empty or has more entries than expected.
    ASSERT_EQ(f.SpeedComboBox->count(), 1);
    EXPECT_EQ(f.SpeedComboBox->currentText(), "Max");
    ASSERT_EQ(f.DriverComboBox->count(), 1);
    EXPECT_EQ(f.DriverComboBox->currentIndex(), 0);
    EXPECT_FALSE(f.TestWriteCheckBox->isChecked());
    EXPECT_FALSE(f.FinalizeDiscCheckBox->isChecked());
    EXPECT_FALSE(f.UDFBridgeCheckBox->isChecked());
    EXPECT_TRUE(f.JolietFSCheckBox->isChecked());
    EXPECT_TRUE(f.UnderrunProtectionCheckBox->isChecked());
    EXPECT_EQ(f.CacheSizeEdit->text(), "32");
    EXPECT_EQ(f.ImportSessionEdit->text(), "0");
    EXPECT_FALSE(f.Component().GetUDFBridge());
    EXPECT_EQ(f.Component().GetCacheSize(), 32u);

    // An edit whose box is not ticked has to look closed as well as be closed, so it takes the
    // button colour as its background.
    const QColor grey = f.palette().color(QPalette::Button);
    for (QLineEdit *edit :
         {f.ImportSessionEdit, f.VolumeIDEdit, f.CacheSizeEdit, f.BootImageEdit}) {
        EXPECT_FALSE(edit->isEnabled()) << edit->objectName().toStdString();
        EXPECT_EQ(BaseOf(edit), grey) << edit->objectName().toStdString();
    }
    EXPECT_EQ(BaseOf(f.MessageMemo->viewport()), grey);
    EXPECT_TRUE(f.BurnButton->isEnabled());
    EXPECT_FALSE(f.AbortButton->isEnabled());
    EXPECT_FALSE(f.BootImageSpeedButton->isEnabled());
    // The intervals are set from the start, but neither timer may run before there is a write or
    // an erase to follow.
    EXPECT_FALSE(f.WriteTimer->isActive());
    EXPECT_FALSE(f.EraseTimer->isActive());
    EXPECT_EQ(f.WriteTimer->interval(), 50);
    EXPECT_EQ(f.EraseTimer->interval(), 200);
    // The disc type can only come from the attached drive, so this shows that a drive was made
    // current without any choice by the user.
    EXPECT_EQ(f.Component().GetDiscType(), dtDVDPlusRW);
    EXPECT_FALSE(f.LogoImage->pixmap().isNull()) << "the logo resource is linked in";
}

// The drive attached last becomes current: with two drives that is index 1, and the disc type
// reported is that of the second drive.
TEST_F(WindowTest, WithTwoDrivesTheSecondIsCurrentAndBothNamesAreTidied) {
    Attach("cd-r");
    Attach("bd-re");
    Open();
    ASSERT_EQ(Form->DriverComboBox->count(), 2);
    EXPECT_EQ(Form->DriverComboBox->currentIndex(), 1);
    EXPECT_EQ(Form->Component().GetDiscType(), dtBDRE);
    for (int i = 0; i < 2; ++i) {
        QString raw = QString::fromStdString(Form->Component().GetDeviceName(uint8_t(i)));
        // The expected text is made from the component's raw name with the same tidying function,
        // which also shows that list index and device number go together.
        EXPECT_EQ(Form->DriverComboBox->itemText(i), TidyDriveName(raw));
        // This pins the start of the text independently of that function: a leading address such
        // as "0:0:0," has to be gone.
        EXPECT_TRUE(Form->DriverComboBox->itemText(i).startsWith("virtual: PLIVANTO VIRTUAL"));
    }
    // Choosing the first drive in the list makes it current.
    Form->DriverComboBox->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), which Qt sends only for a choice by the user,
    // so the test sends it by hand.
    emit Form->DriverComboBox->activated(0);
    EXPECT_EQ(Form->Component().GetDiscType(), dtCDR);
}

// An empty list has the current index -1. The burn button stays enabled even then, so its handler
// has to cope with there being no drive.
TEST_F(WindowTest, WithNoDriveTheListIsEmptyAndBurnStaysEnabled) {
    Open();
    EXPECT_EQ(Form->DriverComboBox->count(), 0);
    EXPECT_EQ(Form->DriverComboBox->currentIndex(), -1);
    EXPECT_TRUE(Form->BurnButton->isEnabled());
    EXPECT_FALSE(Form->Component().IsDeviceReady());
}

// One expected control. Geometry is left, top, width and height within the parent. A null Caption
// skips the text check, while an empty one requires the text to be empty.
struct TPlace {
    const char *Name;
    const char *Parent;
    QRect Geometry;
    const char *Caption; // nullptr: none to check
};

TEST_F(WindowTest, EveryControlSitsInItsParentAtItsPlace) {
    Open();
    // Positions add up through the parents: the speed list at 15, 22 lies in a group at 312, 14 of
    // a group at 16, 139, so it appears at 343, 175 in the window. The group boxes on the window
    // are stacked with gaps of 6: the image group ends at 78 + 55 = 133 and the next starts at
    // 139. A change in one height therefore moves every group below it.
    const TPlace places[] = {
        {"LogoImage", "ImageForm", {16, 8, 325, 64}, nullptr},
        {"ImageGroupBox", "ImageForm", {16, 78, 510, 55}, "ISO Image File"},
        {"ImageEdit", "ImageGroupBox", {16, 20, 280, 21}, ""},
        {"ImageSpeedButton", "ImageGroupBox", {302, 19, 23, 22}, "..."},
        {"BurnButton", "ImageGroupBox", {338, 18, 75, 25}, "Burn"},
        {"AbortButton", "ImageGroupBox", {419, 18, 75, 25}, "Abort"},
        {"DriverGroupBox", "ImageForm", {16, 139, 510, 80}, "CD-R/RW Driver"},
        {"DriverComboBox", "DriverGroupBox", {16, 22, 280, 21}, nullptr},
        {"EjectButton", "DriverGroupBox", {16, 49, 60, 22}, "Eject"},
        {"VerifyButton", "DriverGroupBox", {82, 49, 60, 22}, "Verify"},
        {"QuickEraseButton", "DriverGroupBox", {148, 49, 71, 22}, "Quick Erase"},
        {"FullEraseButton", "DriverGroupBox", {225, 49, 71, 22}, "Full Erase"},
        {"SpeedGroupBox", "DriverGroupBox", {312, 14, 182, 54}, "CD-R/RW Write Speed"},
        {"SpeedComboBox", "SpeedGroupBox", {15, 22, 152, 21}, nullptr},
        {"OptionsGroupBox", "ImageForm", {16, 225, 510, 102}, "Options"},
        {"TestWriteCheckBox", "OptionsGroupBox", {16, 19, 69, 17}, "Test Write"},
        {"FinalizeDiscCheckBox", "OptionsGroupBox", {111, 19, 77, 17}, "Finalize Disc"},
        {"UDFBridgeCheckBox", "OptionsGroupBox", {194, 19, 71, 17}, "UDF Bridge"},
        {"JolietFSCheckBox", "OptionsGroupBox", {277, 19, 102, 17}, "Joliet File System"},
        {"UnderrunProtectionCheckBox",
         "OptionsGroupBox",
         {387, 19, 115, 17},
         "Underrun Protection"},
        {"ImportSessionCheckBox", "OptionsGroupBox", {16, 46, 89, 17}, "Import Session:"},
        {"ImportSessionEdit", "OptionsGroupBox", {111, 44, 35, 21}, "0"},
        {"VolumeIDEdit", "OptionsGroupBox", {277, 44, 217, 21}, ""},
        {"VolumeIDCheckBox", "OptionsGroupBox", {194, 46, 72, 17}, "Volume ID:"},
        {"CacheSizeCheckBox", "OptionsGroupBox", {16, 73, 87, 17}, "Cache Size:"},
        {"CacheSizeEdit", "OptionsGroupBox", {111, 71, 35, 21}, nullptr},
        {"MBLabel", "OptionsGroupBox", {150, 74, 22, 13}, "(MB)"},
        {"BootImageCheckBox", "OptionsGroupBox", {194, 73, 79, 17}, "Boot Image:"},
        {"BootImageEdit", "OptionsGroupBox", {277, 71, 188, 21}, ""},
        {"BootImageSpeedButton", "OptionsGroupBox", {471, 70, 23, 22}, "..."},
        {"ProgressGroupBox", "ImageForm", {16, 333, 510, 100}, "Burn Progress"},
        {"ProgressLabel", "ProgressGroupBox", {17, 19, 46, 13}, "Progress:"},
        {"ProgressBar", "ProgressGroupBox", {69, 18, 196, 17}, nullptr},
        {"StatusLabel", "ProgressGroupBox", {28, 44, 35, 13}, "Status:"},
        {"StatusEdit1", "ProgressGroupBox", {69, 41, 196, 21}, ""},
        {"StatusEdit2", "ProgressGroupBox", {69, 68, 196, 21}, ""},
        {"MessageMemo", "ProgressGroupBox", {277, 18, 217, 71}, nullptr},
        {"WebLabel", "ImageForm", {402, 437, 124, 13}, "Documentation"},
    };
    for (const TPlace &p : places) {
        SCOPED_TRACE(p.Name);
        // The search covers all levels, so a control in the wrong group is still found here and
        // then fails the parent check.
        auto *w = Form->findChild<QWidget *>(p.Name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget()->objectName().toStdString(), p.Parent);
        EXPECT_EQ(w->geometry(), p.Geometry);
        if (!p.Caption)
            continue;
        QString caption;
        // The classes are tried in turn because Qt has no common call for a caption. A widget of
        // none of them leaves the text empty.
        if (auto *box = qobject_cast<QGroupBox *>(w))
            caption = box->title();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            caption = button->text();
        else if (auto *label = qobject_cast<QLabel *>(w))
            caption = label->text();
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            caption = edit->text();
        EXPECT_EQ(caption.toStdString(), p.Caption);
    }
    // The limit applies to typed text as well: with 4 places, 9999 is the largest number that can
    // be entered.
    EXPECT_EQ(Form->ImportSessionEdit->maxLength(), 4);
    EXPECT_EQ(Form->CacheSizeEdit->maxLength(), 4);
    EXPECT_EQ(Form->VolumeIDEdit->maxLength(), 60);
    EXPECT_TRUE(Form->BootImageEdit->isReadOnly());
    EXPECT_TRUE(Form->MessageMemo->isReadOnly());
    // Without wrapping, a long message stays on one line and the memo scrolls sideways.
    EXPECT_EQ(Form->MessageMemo->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(Form->StatusEdit1->alignment(), Qt::AlignCenter);
    EXPECT_EQ(Form->ImageSpeedButton->focusPolicy(), Qt::NoFocus);
    // Equal minimum and maximum sizes keep the user from resizing the window, on which the fixed
    // places above depend.
    EXPECT_EQ(Form->minimumSize(), Form->maximumSize()) << "the window has a fixed size";
}

// Each caption fits the size its control is given, in the window's own font, at 96 dpi.
TEST_F(WindowTest, EveryCaptionFitsItsControl) {
    Open();
    // This visits every descendant, including widgets that Qt creates inside its own controls.
    // Those that match none of the classes below are passed over.
    for (QWidget *w : Form->findChildren<QWidget *>()) {
        SCOPED_TRACE(w->objectName().toStdString());
        QFontMetrics metrics(w->font());
        if (auto *box = qobject_cast<QCheckBox *>(w)) {
            QStyleOptionButton option;
            // Takes over the size, state and font metrics of the box; without its rectangle the
            // style could not work out the room for the text.
            option.initFrom(box);
            option.text = box->text();
            QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            EXPECT_LE(metrics.horizontalAdvance(box->text()), text.width());
        } else if (auto *button = qobject_cast<QPushButton *>(w)) {
            // For the quick erase button, 71 wide, this leaves 63 pixels for the text.
            EXPECT_LE(metrics.horizontalAdvance(button->text()) + 8, button->width());
        } else if (auto *label = qobject_cast<QLabel *>(w); label && label->pixmap().isNull()) {
            // The logo is a label too, but it holds a picture and is left out by the pixmap test.
            EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width());
            // One pixel of excess height is accepted: a label 13 high may hold a font 14 high.
            EXPECT_LE(metrics.height(), label->height() + 1);
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            // Sixteen pixels are kept for the frame beside the title, so the speed group, 182
            // wide, has 166 for its text.
            EXPECT_LE(metrics.horizontalAdvance(group->title()) + 16, group->width());
        }
    }
}

TEST_F(WindowTest, FileDialogsOfferImagesThenAllFiles) {
    Open();
    EXPECT_EQ(Form->OpenDialog->nameFilters(),
              QStringList({"ISO Image Files (*.iso *.ISO)", "All Files (*)"}));
    // The second dialog has no image filter, only the one for all files.
    EXPECT_EQ(Form->OpenDialog1->nameFilters(), QStringList({"All Files (*)"}));
}

TEST_F(WindowTest, ChoosingAnImageInTheDialogFillsTheImageField) {
    Open();
    auto image = MakeImage(4096, "chosen.iso");
    // The click handler below returns only when the dialog is closed, so the answer has to be
    // queued beforehand. The timer fires once the dialog's event loop runs, and the image captured
    // by reference is still alive then.
    QTimer::singleShot(0, Form->OpenDialog, [&] {
        Form->OpenDialog->selectFile(QString::fromStdString(image.string()));
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(Form->OpenDialog, "accept");
    });
    Form->ImageSpeedButtonClick();
    // The dialog has closed by now, so the field can be read without waiting; it has to hold the
    // full path.
    EXPECT_EQ(Form->ImageEdit->text().toStdString(), image.string());
}
} // namespace
