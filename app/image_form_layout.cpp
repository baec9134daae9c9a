// ImageUnit: the window's controls with their places, captions, first states and tab order.
#include "ImageUnit.h"
#include "form_widgets.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {
// The size is fixed, and so are the places below: the group boxes start at 16 and are 510 wide,
// which leaves the same margin of 16 on the right (542 - 526).
constexpr int ClientWidth = 542;
constexpr int ClientHeight = 458;

// Creates a control as a child of parent, which then owns and deletes it. The place is in pixels
// relative to that parent, so a control inside a group box moves with the box.
template <class T>
T *Place(QWidget *parent, const char *name, int left, int top, int width, int height,
         const QString &caption = {}) {
    auto *control = new T(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(left, top, width, height);
    // The branches are chosen at compile time because the types differ: a group box has a title,
    // while progress bars, plain text edits and combo boxes have no setText at all. The base class
    // test also covers combo boxes derived from QComboBox.
    if constexpr (std::is_same_v<T, QGroupBox>)
        control->setTitle(caption);
    else if constexpr (!std::is_same_v<T, QProgressBar> && !std::is_same_v<T, QPlainTextEdit> &&
                       !std::is_base_of_v<QComboBox, T>)
        control->setText(caption);
    return control;
}

// Check boxes keep a small indicator, so that their captions fit beside it.
QCheckBox *CheckBox(QWidget *parent, const char *name, int left, int top, int width,
                    const QString &caption) {
    QCheckBox *box = Place<QCheckBox>(parent, name, left, top, width, 17, caption);
    auto *style = new TCompactCheckStyle;
    // setStyle does not take ownership, so the style is made a child of the box and is deleted
    // with it.
    style->setParent(box);
    box->setStyle(style);
    return box;
}

// An edit that belongs to an option check box. It starts disabled, and OptionBoxClick enables it
// while its box is active. A maxLength of 0 keeps Qt's own limit.
QLineEdit *OptionEdit(QWidget *parent, const char *name, int left, int top, int width,
                      int maxLength) {
    QLineEdit *edit = Place<QLineEdit>(parent, name, left, top, width, 21);
    edit->setEnabled(false);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QLineEdit *StatusField(QWidget *parent, const char *name, int top) {
    QLineEdit *edit = Place<QLineEdit>(parent, name, 69, top, 196, 21);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignCenter);
    // Not a tab stop: the focus that moves on from a disabled button (Abort at a job's end)
    // would select the amount and scroll it to its end.
    edit->setFocusPolicy(Qt::ClickFocus);
    return edit;
}

QToolButton *SpeedButton(QWidget *parent, const char *name, int left, int top) {
    QToolButton *button = Place<QToolButton>(parent, name, left, top, 23, 22, "...");
    // Neither Tab nor a click moves the focus here, so the control that had it keeps it while the
    // button is used.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The dialog is built once, stays hidden until ChosenFile runs it, and is reused for later
// choices. ExistingFile limits the choice to one file that exists, the one ChosenFile returns.
QFileDialog *FileDialog(QWidget *parent, const char *name, const QStringList &filters) {
    auto *dialog = new QFileDialog(parent);
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters(filters);
    return dialog;
}

// The timer is only prepared here; the handlers start it when a job begins.
QTimer *Timer(QObject *parent, const char *name, int interval) {
    auto *timer = new QTimer(parent);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(interval);
    return timer;
}
} // namespace

// Builds the whole window once. It must run before any handler, since the handlers use these
// pointers unchecked. Parents are created before their children, and the palettes and tab order
// come last because they need the finished controls. Nothing here connects a signal or calls
// Burner, so the first check marks set only what the window shows.
void TImageForm::CreateControls() {
    setObjectName("ImageForm");
    setFixedSize(ClientWidth, ClientHeight);
    // Registers the embedded resources; this must come before the logo's path is looked up.
    Q_INIT_RESOURCE(plivanto);
    // Chosen so that every caption fits its control at 96 dpi.
    QFont font(QStringLiteral("Liberation Sans"));
    // A size in pixels, not points, keeps the text in step with the fixed pixel geometry at other
    // dpi settings. The child controls inherit the font.
    font.setPixelSize(10);
    setFont(font);

    LogoImage = Place<QLabel>(this, "LogoImage", 16, 8, 325, 64);
    LogoImage->setPixmap(QPixmap(QStringLiteral(":/plivanto/logo.png")));

    ImageGroupBox = Place<QGroupBox>(this, "ImageGroupBox", 16, 78, 510, 55, "ISO Image File");
    ImageEdit = Place<QLineEdit>(ImageGroupBox, "ImageEdit", 16, 20, 280, 21);
    // A path dropped on the field is the window's to take, not text to insert.
    setAcceptDrops(true);
    ImageEdit->setAcceptDrops(false);
    ImageSpeedButton = SpeedButton(ImageGroupBox, "ImageSpeedButton", 302, 19);
    BurnButton = Place<QPushButton>(ImageGroupBox, "BurnButton", 338, 18, 75, 25, "Burn");
    AbortButton = Place<QPushButton>(ImageGroupBox, "AbortButton", 419, 18, 75, 25, "Abort");
    // There is nothing to abort yet; BurnStarted and the verify handlers enable the button.
    AbortButton->setEnabled(false);

    DriverGroupBox = Place<QGroupBox>(this, "DriverGroupBox", 16, 139, 510, 80, "CD-R/RW Driver");
    DriverComboBox = Place<QComboBox>(DriverGroupBox, "DriverComboBox", 16, 22, 280, 21);
    EjectButton = Place<QPushButton>(DriverGroupBox, "EjectButton", 16, 49, 60, 22, "Eject");
    VerifyButton = Place<QPushButton>(DriverGroupBox, "VerifyButton", 82, 49, 60, 22, "Verify");
    QuickEraseButton =
        Place<QPushButton>(DriverGroupBox, "QuickEraseButton", 148, 49, 71, 22, "Quick Erase");
    FullEraseButton =
        Place<QPushButton>(DriverGroupBox, "FullEraseButton", 225, 49, 71, 22, "Full Erase");
    // This box sits inside the driver box, so its left edge in the window is 16 + 312 = 328.
    SpeedGroupBox =
        Place<QGroupBox>(DriverGroupBox, "SpeedGroupBox", 312, 14, 182, 54, "CD-R/RW Write Speed");
    // The list starts empty; SpeedComboBoxDropDown fills it from the drive when it is opened.
    SpeedComboBox = Place<TDropDownComboBox>(SpeedGroupBox, "SpeedComboBox", 15, 22, 152, 21);

    OptionsGroupBox = Place<QGroupBox>(this, "OptionsGroupBox", 16, 225, 510, 102, "Options");
    QGroupBox *o = OptionsGroupBox;
    TestWriteCheckBox = CheckBox(o, "TestWriteCheckBox", 16, 19, 69, "Test Write");
    FinalizeDiscCheckBox = CheckBox(o, "FinalizeDiscCheckBox", 111, 19, 77, "Finalize Disc");
    UDFBridgeCheckBox = CheckBox(o, "UDFBridgeCheckBox", 194, 19, 71, "UDF Bridge");
    UDFBridgeCheckBox->setChecked(true);
    JolietFSCheckBox = CheckBox(o, "JolietFSCheckBox", 277, 19, 102, "Joliet File System");
    JolietFSCheckBox->setChecked(true);
    UnderrunProtectionCheckBox =
        CheckBox(o, "UnderrunProtectionCheckBox", 387, 19, 115, "Underrun Protection");
    UnderrunProtectionCheckBox->setChecked(true);
    ImportSessionCheckBox = CheckBox(o, "ImportSessionCheckBox", 16, 46, 89, "Import Session:");
    // Four characters allow numbers above one byte, such as 9999; ChosenSession turns those into
    // 0.
    ImportSessionEdit = OptionEdit(o, "ImportSessionEdit", 111, 44, 35, 4);
    ImportSessionEdit->setText("0");
    VolumeIDEdit = OptionEdit(o, "VolumeIDEdit", 277, 44, 217, 60);
    VolumeIDCheckBox = CheckBox(o, "VolumeIDCheckBox", 194, 46, 72, "Volume ID:");
    CacheSizeCheckBox = CheckBox(o, "CacheSizeCheckBox", 16, 73, 87, "Cache Size:");
    CacheSizeEdit = OptionEdit(o, "CacheSizeEdit", 111, 71, 35, 4);
    // The same value that CacheSizeEditExit falls back to and that unchecking the box restores.
    CacheSizeEdit->setText("2");
    MBLabel = Place<QLabel>(o, "MBLabel", 150, 74, 22, 13, "(MB)");
    BootImageCheckBox = CheckBox(o, "BootImageCheckBox", 194, 73, 79, "Boot Image:");
    // No length limit is passed, as a path must not be cut short.
    BootImageEdit = OptionEdit(o, "BootImageEdit", 277, 71, 188, 0);
    // The path is not typed but comes from the file dialog behind the button beside it.
    BootImageEdit->setReadOnly(true);
    BootImageSpeedButton = SpeedButton(o, "BootImageSpeedButton", 471, 70);
    BootImageSpeedButton->setEnabled(false);

    ProgressGroupBox =
        Place<QGroupBox>(this, "ProgressGroupBox", 16, 333, 510, 100, "Burn Progress");
    QGroupBox *p = ProgressGroupBox;
    ProgressLabel = Place<QLabel>(p, "ProgressLabel", 17, 19, 46, 13, "Progress:");
    ProgressBar = Place<QProgressBar>(p, "ProgressBar", 69, 18, 196, 17);
    ProgressBar->setTextVisible(false);
    // A new progress bar has the value -1, not yet started; 0 shows it as empty.
    ProgressBar->setValue(0);
    StatusLabel = Place<QLabel>(p, "StatusLabel", 28, 44, 35, 13, "Status:");
    StatusEdit1 = StatusField(p, "StatusEdit1", 41);
    StatusEdit2 = StatusField(p, "StatusEdit2", 68);
    MessageMemo = Place<QPlainTextEdit>(p, "MessageMemo", 277, 18, 217, 71);
    MessageMemo->setReadOnly(true);
    // Long messages keep to one line and are reached by scrolling sideways.
    MessageMemo->setLineWrapMode(QPlainTextEdit::NoWrap);

    WebLabel = Place<TClickLabel>(this, "WebLabel", 402, 437, 124, 13, "Documentation");
    WebLabel->setCursor(Qt::PointingHandCursor);

    // Both spellings of the extension are listed for platforms where the filter is case-sensitive.
    OpenDialog = FileDialog(this, "OpenDialog", {"ISO Image Files (*.iso *.ISO)", "All Files (*)"});
    OpenDialog1 = FileDialog(this, "OpenDialog1", {"All Files (*)"});
    // Milliseconds: the display is refreshed up to twenty times a second during a burn or verify.
    WriteTimer = Timer(this, "WriteTimer", 50);
    EraseTimer = Timer(this, "EraseTimer", 200);

    // None of these six takes input at the start, so they get the inactive look; OptionBoxClick
    // repaints an option edit when its box changes.
    for (QLineEdit *edit :
         {ImportSessionEdit, VolumeIDEdit, CacheSizeEdit, BootImageEdit, StatusEdit1, StatusEdit2})
        PaintOptionEdit(edit, false);
    QPalette memo = MessageMemo->palette();
    memo.setColor(QPalette::Base, memo.color(QPalette::Button));
    MessageMemo->setPalette(memo);
    // The text area is drawn by the viewport, a widget of its own, so it is given the palette as
    // well.
    MessageMemo->viewport()->setPalette(memo);

    // The speed buttons are absent because they take no focus. The status fields are listed, but
    // their click-only focus policy makes Tab pass over them.
    const QList<QWidget *> tabOrder{ImageEdit,
                                    BurnButton,
                                    AbortButton,
                                    DriverComboBox,
                                    EjectButton,
                                    VerifyButton,
                                    QuickEraseButton,
                                    FullEraseButton,
                                    SpeedComboBox,
                                    TestWriteCheckBox,
                                    FinalizeDiscCheckBox,
                                    UDFBridgeCheckBox,
                                    JolietFSCheckBox,
                                    UnderrunProtectionCheckBox,
                                    ImportSessionCheckBox,
                                    ImportSessionEdit,
                                    VolumeIDEdit,
                                    VolumeIDCheckBox,
                                    CacheSizeCheckBox,
                                    CacheSizeEdit,
                                    BootImageCheckBox,
                                    BootImageEdit,
                                    MessageMemo,
                                    StatusEdit1,
                                    StatusEdit2};
    // Each call places one control after its predecessor, so the pairs must be linked from front
    // to back: first ImageEdit to BurnButton, then BurnButton to AbortButton. Starting at 1 keeps
    // i - 1 in range.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}
