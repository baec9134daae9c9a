// ImageUnit: the handlers behind the window's buttons, speed list and option controls.
#include "ImageUnit.h"
#include "component/file_verify.h"
#include "component/speed_rules.h"
#include "display_text.h"
#include "documentation.h"
#include "form_widgets.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace {
std::string ToAnsi(const QString &text) { return text.toLocal8Bit().toStdString(); }

bool FileExists(const QString &name) {
    QFileInfo info(name);
    return info.exists() && !info.isDir();
}

// The edit's text as a whole number, or fallback when it is not one.
int NumberOf(const QLineEdit *edit, int fallback) {
    bool ok = false;
    int value = edit->text().trimmed().toInt(&ok, 10);
    return ok ? value : fallback;
}

// Why the image field's file could not be opened for a verify.
QString OpenFailureReason(const QString &name) {
    QFileInfo info(name);
    if (!info.exists())
        return QStringLiteral("no file of that name exists");
    if (info.isDir())
        return QStringLiteral("it is a folder");
    if (!info.isReadable())
        return QStringLiteral("it may not be read");
    return QStringLiteral("it is neither a file nor a disk");
}

QString ChosenFile(QFileDialog *dialog) {
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog->selectedFiles().constFirst());
}
} // namespace

void TImageForm::ImageSpeedButtonClick() {
    if (QString name = ChosenFile(OpenDialog); !name.isEmpty())
        ImageEdit->setText(name);
}

// A field that ends with a separator names a folder even when there is none of that name.
void TImageForm::BurnButtonClick() {
    QString image = TrimText(ImageEdit->text());
    ImageEdit->setText(image);
    if (QFileInfo(image).isDir() || image.endsWith('/') || image.endsWith(QDir::separator())) {
        BurnFolder(image);
        return;
    }
    if (image.isEmpty() || !FileExists(image))
        return;
    MessageMemo->clear();
    Burner->BeginJobCommand(); // an Abort from here on is this burn's
    ApplyWriteSpeed();
    if (!Burner->BurnISOImage(ToAnsi(image))) {
        BurnRefused(QStringLiteral("Write ISO image failed."),
                    QString::fromLocal8Bit(Burner->GetErrorText()));
        return;
    }
    BurnedFolder.clear();
    BurnStarted(QStringLiteral("Writing ISO image to disc ... "));
}

void TImageForm::BurnRefused(const QString &what, const QString &error) {
    AddMessage(what);
    AddMessage("Error: " + error);
}

// The line and Abort come before the controls are disabled: disabling lets waiting messages
// through, and a burn that has already ended must not leave Abort enabled.
void TImageForm::BurnStarted(const QString &line) {
    Job = TWindowJob::Burn;
    TestWriteJob = Burner->GetTestWrite();
    WriteTimer->start();
    AddMessage(line);
    AbortButton->setEnabled(true);
    EnableControls(false);
}

void TImageForm::AbortButtonClick() { Burner->Abort(); }

void TImageForm::EjectButtonClick() {
    Burner->SynchronizeCache();
    Burner->EjectDisc(true);
}

// Only an empty image field reads back the files of a session of the disc now in the drive:
// the one chosen in Import Session, else the disc's last. The folder just burned reads back
// its data disc; any other field that names no image fails.
void TImageForm::VerifyButtonClick() {
    QString image = TrimText(ImageEdit->text());
    if (VerifyBurnedFolder(image))
        return;
    bool withImage = !image.isEmpty();
    const int session = std::max(ChosenSession(), 0);
    std::string problem;
    if (!withImage && !Burner->RefuseWhileJobRuns() &&
        !PrepareFileVerify(*Burner, uint8_t(session), &problem)) {
        AddMessage("Verifying done with error (" + QString::fromLocal8Bit(problem) + ").");
        return;
    }
    WriteTimer->start();
    bool started = withImage ? Burner->VerifyDisc(ToAnsi(image)) : Burner->VerifyDisc();
    if (!started) {
        QString error = QString::fromLocal8Bit(Burner->GetErrorText());
        if (withImage && error == QStringLiteral("Error opening file"))
            error += ": " + OpenFailureReason(image);
        AddMessage("Verifying done with error (" + error + ").");
        return;
    }
    Job = TWindowJob::Verify;
    AbortButton->setEnabled(true);
}

void TImageForm::QuickEraseButtonClick() { StartErase(true, QStringLiteral("Erasing disc ...")); }

void TImageForm::FullEraseButtonClick() {
    StartErase(false, QStringLiteral("Start erasing disc ..."));
}

void TImageForm::StartErase(bool quick, const QString &message) {
    MessageMemo->clear();
    // The running job's drive is not asked whether it is ready.
    if (Burner->RefuseWhileJobRuns()) {
        AddMessage(QStringLiteral("Erase failed."));
        AddMessage("Error: " + QString::fromLocal8Bit(Burner->GetErrorText()));
        return;
    }
    if (!Burner->IsDeviceReady()) {
        AddMessage(QStringLiteral("Drive not ready."));
        return;
    }
    if (!Burner->IsDiscErasable()) {
        AddMessage(QStringLiteral("Disc is not erasable."));
        return;
    }
    EnableControls(false);
    ApplyWriteSpeed();
    ProgressBar->setMaximum(100);
    EraseTimer->start();
    AddMessage(message);
    Burner->EraseDisc(quick);
    Job = TWindowJob::Erase;
}

// While a job runs the drive is not asked: the list stays as it was, the choice with it.
void TImageForm::SpeedComboBoxDropDown() {
    if (Burner->JobRunning())
        return;
    int remembered = SpeedComboBox->currentIndex();
    SpeedComboBox->clear();
    for (const std::string &entry : BuildSpeedList(*Burner, GroupThousandsLocal))
        SpeedComboBox->addItem(QString::fromStdString(entry));
    bool keep = remembered != -1 && remembered < SpeedComboBox->count();
    SpeedComboBox->setCurrentIndex(keep ? remembered : 0);
}

void TImageForm::TestWriteCheckBoxClick() { Burner->SetTestWrite(TestWriteCheckBox->isChecked()); }
void TImageForm::FinalizeDiscCheckBoxClick() {
    Burner->SetFinalizeDisc(FinalizeDiscCheckBox->isChecked());
}
void TImageForm::UDFBridgeCheckBoxClick() { Burner->SetUDFBridge(UDFBridgeCheckBox->isChecked()); }
void TImageForm::JolietFSCheckBoxClick() {
    Burner->SetJolietFileSystem(JolietFSCheckBox->isChecked());
}
void TImageForm::UnderrunProtectionCheckBoxClick() {
    Burner->SetBurnProof(UnderrunProtectionCheckBox->isChecked());
}

// The one pattern of the options with an edit: an active box enables its edit and applies
// the edit's value (its exit handler); an inactive one greys it and resets the option.
void TImageForm::OptionBoxClick(QCheckBox *box, QLineEdit *edit, void (TImageForm::*apply)(),
                                const std::function<void()> &reset) {
    bool active = box->isChecked() && box->isEnabled();
    edit->setEnabled(active);
    PaintOptionEdit(edit, active);
    if (active)
        (this->*apply)();
    else
        reset();
    edit->repaint();
}

void TImageForm::ImportSessionCheckBoxClick() {
    OptionBoxClick(ImportSessionCheckBox, ImportSessionEdit, &TImageForm::ImportSessionEditExit,
                   [this] {
                       ImportSessionEdit->setText(QStringLiteral("0"));
                       Burner->ImportSession(0, "\\");
                   });
}

void TImageForm::VolumeIDCheckBoxClick() {
    OptionBoxClick(VolumeIDCheckBox, VolumeIDEdit, &TImageForm::VolumeIDEditExit,
                   [this] { Burner->SetVolumeID(""); });
}

void TImageForm::CacheSizeCheckBoxClick() {
    OptionBoxClick(CacheSizeCheckBox, CacheSizeEdit, &TImageForm::CacheSizeEditExit, [this] {
        CacheSizeEdit->setText(QStringLiteral("2"));
        Burner->SetCacheSize(2);
    });
}

void TImageForm::BootImageCheckBoxClick() {
    BootImageSpeedButton->setEnabled(BootImageCheckBox->isChecked() &&
                                     BootImageCheckBox->isEnabled());
    OptionBoxClick(BootImageCheckBox, BootImageEdit, &TImageForm::BootImageEditExit,
                   [this] { Burner->SetBootImage(""); });
}

// Session numbers are one byte on the disc; anything else is no session and asks for the last.
int TImageForm::ChosenSession() const {
    if (!ImportSessionCheckBox->isChecked())
        return -1;
    const int session = NumberOf(ImportSessionEdit, 0);
    return session < 0 || session > 255 ? 0 : session;
}

void TImageForm::ImportSessionEditExit() {
    if (!ImportSessionEdit->isEnabled())
        return;
    const int session = std::max(ChosenSession(), 0);
    ImportSessionEdit->setText(QString::number(session));
    Burner->ImportSession(uint8_t(session), "\\");
}

// The edit shows the size the component took, which caps what it cannot hold.
void TImageForm::CacheSizeEditExit() {
    if (!CacheSizeEdit->isEnabled())
        return;
    int megabytes = NumberOf(CacheSizeEdit, 2);
    if (megabytes < 0)
        megabytes = 2;
    Burner->SetCacheSize(uint32_t(megabytes));
    CacheSizeEdit->setText(QString::number(Burner->GetCacheSize()));
}

void TImageForm::VolumeIDEditExit() {
    if (!VolumeIDEdit->isEnabled())
        return;
    QString id = TrimText(VolumeIDEdit->text());
    VolumeIDEdit->setText(id);
    if (ToAnsi(id) != Burner->GetVolumeID())
        Burner->SetVolumeID(ToAnsi(id));
}

void TImageForm::BootImageEditExit() {
    if (!BootImageEdit->isEnabled())
        return;
    QString name = TrimText(BootImageEdit->text());
    BootImageEdit->setText(name);
    if (!FileExists(name))
        BootImageEdit->clear();
    if (ToAnsi(BootImageEdit->text()) != Burner->GetBootImage())
        Burner->SetBootImage(ToAnsi(BootImageEdit->text()));
}

void TImageForm::BootImageSpeedButtonClick() {
    OpenDialog1->selectFile(BootImageEdit->text());
    if (QString name = ChosenFile(OpenDialog1); !name.isEmpty()) {
        BootImageEdit->setText(name);
        Burner->SetBootImage(ToAnsi(name));
    }
}

void TImageForm::WebLabelClick() {
    if (QString readme = InstalledReadme(); !readme.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(readme));
}
