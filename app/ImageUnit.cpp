// ImageUnit: the main window's start-up, the drive list and the routines its handlers share.
#include "ImageUnit.h"
#include "component/speed_rules.h"
#include "display_text.h"
#include "form_widgets.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

// Runs the Qt main window over one burner component: start-up, drive list and the routines its
// handlers share. The controls must exist before ConnectHandlers touches them, and FormCreate
// comes last, so values it puts in the check boxes already reach the connected handlers. User
// actions arrive as Qt signals and filtered focus events and act on Burner; its job threads come
// back through a wake-up that queues ProcessMessages on the window's thread. SelectedDrive ties
// the list to the component's drive, so both change together.
TImageForm::TImageForm(QWidget *parent) : QWidget(parent) {
    // No is the default button, and any answer other than Yes, including dismissing the box,
    // counts as a refusal to close.
    AskToClose = [this](const QString &question) {
        return QMessageBox::question(this, QStringLiteral("Plivanto"), question,
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    CreateControls();
    ConnectHandlers();
    FormCreate();
}

TImageForm::~TImageForm() {
    // The component joins its job threads; a job that ends meanwhile must not wake a window
    // that is going away.
    if (Burner && Burner->MessageWindow())
        Burner->MessageWindow()->SetWakeup({});
    // Destroying the component inside the body keeps the whole form alive while the job threads
    // are joined. Left to member destruction it would go after BurnedFolder, which is declared
    // later.
    Burner.reset();
}

// Runs once, from the constructor: nothing here clears the lists, so a second run would append Max
// and the drives again.
void TImageForm::FormCreate() {
    SpeedComboBox->addItem(QStringLiteral("Max"));
    SpeedComboBox->setCurrentIndex(0);
    Burner = std::make_unique<TZavBurnerPro>(this);
    // The queued connection makes ProcessMessages run later from the event loop of the window's
    // thread, whichever thread calls the wake-up. A direct call would run the handlers, and so
    // touch widgets, on a job thread.
    Burner->MessageWindow()->SetWakeup([this] {
        QMetaObject::invokeMethod(
            this, [this] { Burner->ProcessMessages(); }, Qt::QueuedConnection);
    });
    // The callbacks capture this, so the component must not outlive the form; the destructor sees
    // to that.
    Burner->OnVerifyDone = [this](void *s, uint8_t id, int file, bool failed) {
        BurnerVerifyDone(s, id, file, failed);
    };
    Burner->OnWriteDone = [this](void *s, uint8_t id, bool failed) {
        BurnerWriteDone(s, id, failed);
    };
    Burner->OnEraseDone = [this](void *s, uint8_t id, bool failed) {
        BurnerEraseDone(s, id, failed);
    };

    Burner->ScanDevices();
    // Names are appended in device order, so with a list that starts empty an entry's index is the
    // device number DriverComboBoxChange passes to SelectDevice. Sorting the list would break
    // that.
    for (int i = 0; i < Burner->GetDeviceCount(); ++i)
        DriverComboBox->addItem(
            TidyDriveName(QString::fromLocal8Bit(Burner->GetDeviceName(uint8_t(i)))));
    // The last drive found is preselected: three drives give index 2.
    DriverComboBox->setCurrentIndex(DriverComboBox->count() - 1);
    // Called by hand because the list is connected through activated, which Qt does not emit for
    // an index set by code.
    DriverComboBoxChange();

    // setChecked emits toggled when it changes a box, so a box whose layout state differs from the
    // component's value runs its click handler here. The drive is already selected by then.
    TestWriteCheckBox->setChecked(Burner->GetTestWrite());
    FinalizeDiscCheckBox->setChecked(Burner->GetFinalizeDisc());
    UDFBridgeCheckBox->setChecked(Burner->GetUDFBridge());
    JolietFSCheckBox->setChecked(Burner->GetJolietFileSystem());
    UnderrunProtectionCheckBox->setChecked(Burner->GetBurnProof());

    // Filling the edits runs none of their exit handlers, which depend on focus leaving and not on
    // the text changing.
    VolumeIDEdit->setText(QString::fromLocal8Bit(Burner->GetVolumeID()));
    CacheSizeEdit->setText(QString::number(Burner->GetCacheSize()));
    BootImageEdit->setText(QString::fromLocal8Bit(Burner->GetBootImage()));
}

// A running job keeps its drive: the list goes back to it, so that it never names a drive the
// next job would not use.
void TImageForm::DriverComboBoxChange() {
    if (Burner->RefuseWhileJobRuns()) {
        // Setting the index does not emit activated, so putting the old entry back does not start
        // this handler again.
        DriverComboBox->setCurrentIndex(SelectedDrive);
        AddMessage("Error: " + QString::fromLocal8Bit(Burner->GetErrorText()));
        return;
    }
    // Recorded only after the refusal test, so SelectedDrive still holds the previous entry when a
    // choice is turned down.
    SelectedDrive = DriverComboBox->currentIndex();
    Burner->SelectDevice(uint8_t(SelectedDrive));
    BurnButton->setEnabled(true);
}

// Call this once, after the controls are created: Qt keeps duplicate connections, and a second
// call would make one click run its handler twice.
void TImageForm::ConnectHandlers() {
    auto click = [this](QAbstractButton *button, void (TImageForm::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, handler);
    };
    click(ImageSpeedButton, &TImageForm::ImageSpeedButtonClick);
    click(BurnButton, &TImageForm::BurnButtonClick);
    click(AbortButton, &TImageForm::AbortButtonClick);
    click(EjectButton, &TImageForm::EjectButtonClick);
    click(VerifyButton, &TImageForm::VerifyButtonClick);
    click(QuickEraseButton, &TImageForm::QuickEraseButtonClick);
    click(FullEraseButton, &TImageForm::FullEraseButtonClick);
    click(BootImageSpeedButton, &TImageForm::BootImageSpeedButtonClick);
    // activated reports a choice made by the user, even of the entry already shown, and stays
    // silent when code moves the index. With currentIndexChanged, the reset in
    // DriverComboBoxChange would call the handler again.
    connect(DriverComboBox, &QComboBox::activated, this, &TImageForm::DriverComboBoxChange);
    SpeedComboBox->OnDropDown = [this] { SpeedComboBoxDropDown(); };
    WebLabel->OnClick = [this] { WebLabelClick(); };

    // A check box's handler runs whenever its state changes, by the user or by the program.
    auto toggled = [this](QCheckBox *box, void (TImageForm::*handler)()) {
        connect(box, &QCheckBox::toggled, this, handler);
    };
    toggled(TestWriteCheckBox, &TImageForm::TestWriteCheckBoxClick);
    toggled(FinalizeDiscCheckBox, &TImageForm::FinalizeDiscCheckBoxClick);
    toggled(UDFBridgeCheckBox, &TImageForm::UDFBridgeCheckBoxClick);
    toggled(JolietFSCheckBox, &TImageForm::JolietFSCheckBoxClick);
    toggled(UnderrunProtectionCheckBox, &TImageForm::UnderrunProtectionCheckBoxClick);
    toggled(ImportSessionCheckBox, &TImageForm::ImportSessionCheckBoxClick);
    toggled(VolumeIDCheckBox, &TImageForm::VolumeIDCheckBoxClick);
    toggled(CacheSizeCheckBox, &TImageForm::CacheSizeCheckBoxClick);
    toggled(BootImageCheckBox, &TImageForm::BootImageCheckBoxClick);

    // As their event filter, the form sees these edits' events before they do. An option edit
    // missing here would never reach its exit handler.
    for (QLineEdit *edit : {ImportSessionEdit, VolumeIDEdit, CacheSizeEdit, BootImageEdit})
        edit->installEventFilter(this);
    connect(WriteTimer, &QTimer::timeout, this, &TImageForm::WriteTimerTimer);
    connect(EraseTimer, &QTimer::timeout, this, &TImageForm::EraseTimerTimer);
}

// An option edit is left when the focus moves to another control of the window; switching to
// another window or opening a menu is not leaving it.
bool TImageForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusOut) {
        Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Tabbing to the next control gives TabFocusReason and runs the exit handler; switching to
        // another program gives ActiveWindowFocusReason and does not, so a half-typed value is not
        // applied.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == ImportSessionEdit)
                ImportSessionEditExit();
            else if (watched == VolumeIDEdit)
                VolumeIDEditExit();
            else if (watched == CacheSizeEdit)
                CacheSizeEditExit();
            else if (watched == BootImageEdit)
                BootImageEditExit();
        }
    }
    // The event is passed on and not consumed, so the edit still does its own focus-out work, such
    // as hiding the cursor.
    return QWidget::eventFilter(watched, event);
}

// AbortButton is not in the list and keeps its state when the others are switched. A new control
// that must follow a job's start and end has to be added here.
void TImageForm::EnableControls(bool enable) {
    for (QWidget *control : std::initializer_list<QWidget *>{BurnButton,
                                                             ImageEdit,
                                                             ImageSpeedButton,
                                                             DriverComboBox,
                                                             EjectButton,
                                                             QuickEraseButton,
                                                             FullEraseButton,
                                                             SpeedComboBox,
                                                             VerifyButton,
                                                             OptionsGroupBox,
                                                             TestWriteCheckBox,
                                                             FinalizeDiscCheckBox,
                                                             UDFBridgeCheckBox,
                                                             JolietFSCheckBox,
                                                             UnderrunProtectionCheckBox,
                                                             ImportSessionCheckBox,
                                                             VolumeIDCheckBox,
                                                             CacheSizeCheckBox,
                                                             BootImageCheckBox,
                                                             ImportSessionEdit,
                                                             CacheSizeEdit,
                                                             VolumeIDEdit,
                                                             BootImageEdit,
                                                             BootImageSpeedButton})
        control->setEnabled(enable);
    // This comes after the loop because the colours depend on whether each edit is now enabled.
    PaintOptionEdits();
    // Lets the new state show before the caller goes on. Waiting input and queued calls are
    // handled too, so other handlers may run inside this call, and callers must have their own
    // state in order first.
    QCoreApplication::processEvents();
}

// An edit is coloured as an input only if it is enabled and its box is checked; an enabled edit
// with an unchecked box still looks inactive.
void TImageForm::PaintOptionEdits() {
    const std::pair<QLineEdit *, QCheckBox *> options[] = {
        {ImportSessionEdit, ImportSessionCheckBox},
        {CacheSizeEdit, CacheSizeCheckBox},
        {VolumeIDEdit, VolumeIDCheckBox},
        {BootImageEdit, BootImageCheckBox}};
    for (const auto &[edit, box] : options) {
        PaintOptionEdit(edit, edit->isEnabled() && box->isChecked());
        // repaint draws at once, where update would wait for the event loop.
        edit->repaint();
    }
}

void TImageForm::PaintOptionEdit(QLineEdit *edit, bool asInput) {
    // Both colours come from the window's palette. The edit's own Base may already hold the Button
    // colour from an earlier call, so it could not supply the input colour again.
    const QPalette &app = QWidget::palette();
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, app.color(asInput ? QPalette::Base : QPalette::Button));
    edit->setPalette(palette);
}

void TImageForm::ApplyWriteSpeed() {
    // A result of zero or less is passed on as 0. The leading :: picks the free function; without
    // it the name would find this member, which takes no arguments.
    int multiple = MultipleOfEntry(SpeedComboBox->currentText().toStdString());
    ::ApplyWriteSpeed(*Burner, multiple > 0 ? multiple : 0);
}

// Added as plain text, so angle brackets in a file name or an error show as they are and are not
// read as markup.
void TImageForm::AddMessage(const QString &line) { MessageMemo->appendPlainText(line); }
