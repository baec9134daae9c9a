// ImageUnit: closing the window while a job runs, which must not spend the disc unasked.
#include "ImageUnit.h"

#include <QCloseEvent>

namespace {
const QString CloseDuringBurnQuestion = QStringLiteral(
    "A burn is running. Closing aborts it, and a write-once disc keeps what has been written so "
    "far. Abort the burn and close?");
const QString CloseDuringEraseQuestion = QStringLiteral(
    "An erase is running and cannot be stopped. Close the window when it has ended?");
} // namespace

// The window stays open until the job's end has been handled; the completion handler then
// closes it (CloseIfAsked).
void TImageForm::closeEvent(QCloseEvent *event) {
    bool burning = Job == TWindowJob::Burn;
    bool spending = (burning || Job == TWindowJob::Erase) && Burner->JobRunning();
    if (!spending && !CloseWhenJobEnds) {
        event->accept();
        return;
    }
    event->ignore();
    if (CloseWhenJobEnds ||
        !AskToClose(burning ? CloseDuringBurnQuestion : CloseDuringEraseQuestion))
        return;
    CloseWhenJobEnds = true;
    if (burning) {
        Burner->Abort();
        AddMessage(QStringLiteral("Aborting the burn: the window closes when it has ended ..."));
    } else {
        AddMessage(QStringLiteral("The window closes when the erase has ended ..."));
    }
}

void TImageForm::CloseIfAsked() {
    if (!CloseWhenJobEnds)
        return;
    CloseWhenJobEnds = false;
    close();
}
