// ImageUnit: a data disc burned from the folder in the image field, its read-back, and the
// folders and files dropped on the window.
#include "ImageUnit.h"

#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace {
std::string Ansi(const QString &text) { return text.toLocal8Bit().toStdString(); }

// The component keeps a boot image it refused the last one for: the disc must not start
// from a file the edit does not show.
const QString BootImageRefusal = QStringLiteral(
    "A boot image is a file of 2048 bytes, or a floppy image of 1.2, 1.44 or 2.88 MB.");

// The first local file or folder of a drag; empty when it carries none.
QString DroppedPath(const QMimeData *data) {
    for (const QUrl &url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            return QDir::toNativeSeparators(url.toLocalFile());
    return {};
}
} // namespace

// Laying the disc out walks the whole folder on this thread before the burn starts.
void TImageForm::BurnFolder(const QString &folder) {
    MessageMemo->clear();
    if (QString problem = PrepareDataDisc(folder); !problem.isEmpty()) {
        BurnRefused(QStringLiteral("Write data disc failed."), problem);
        return;
    }
    Burner->BeginJobCommand(); // an Abort from here on is this burn's
    ApplyWriteSpeed();
    if (!Burner->BurnFiles()) {
        BurnedFolder.clear();
        BurnRefused(QStringLiteral("Write data disc failed."),
                    QString::fromLocal8Bit(Burner->GetErrorText()));
        return;
    }
    BurnedFolder = QFileInfo(folder).canonicalFilePath();
    // The memo is narrow: the folder's own name, unless it has none (a drive's root).
    QString name = QFileInfo(QDir::cleanPath(folder)).fileName();
    if (name.isEmpty())
        name = folder;
    BurnStarted(ChosenSession() < 0 ? "Writing data disc from folder " + name + " ..."
                                    : "Adding the files of folder " + name + " to the disc ...");
}

// The options as the window shows them: an unchecked Boot Image box means no boot image.
QString TImageForm::PrepareDataDisc(const QString &folder) {
    const QString boot = BootImageEdit->text();
    if (!BootImageCheckBox->isChecked() || boot.isEmpty())
        Burner->ClearBootImage();
    else if (Ansi(boot) != Burner->GetBootImage())
        return BootImageRefusal;
    // With Import Session on, the folder's files join those of the disc's session.
    const int session = ChosenSession();
    if (session < 0 ? !Burner->PrepareFolderContents(Ansi(folder))
                    : !Burner->PrepareFolderAppend(Ansi(folder), uint8_t(session)))
        return QString::fromStdString(Burner->GetFilesError());
    return {};
}

bool TImageForm::VerifyBurnedFolder(const QString &field) {
    if (BurnedFolder.isEmpty() || field.isEmpty() ||
        QFileInfo(field).canonicalFilePath() != BurnedFolder)
        return false;
    WriteTimer->start();
    // The data disc was burned, so only a running job or the drive keeps the read-back back.
    if (!Burner->VerifyFiles()) {
        AddMessage("Verifying done with error (" + QString::fromLocal8Bit(Burner->GetErrorText()) +
                   ").");
        return true;
    }
    Job = TWindowJob::Verify;
    AbortButton->setEnabled(true);
    return true;
}

void TImageForm::dragEnterEvent(QDragEnterEvent *event) {
    if (ImageEdit->isEnabled() && !DroppedPath(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TImageForm::dropEvent(QDropEvent *event) {
    QString path = DroppedPath(event->mimeData());
    if (!ImageEdit->isEnabled() || path.isEmpty())
        return;
    ImageEdit->setText(path);
    event->acceptProposedAction();
}
