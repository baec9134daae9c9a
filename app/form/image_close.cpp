// ImageUnit: closing the window while a job runs, which must not spend the disc unasked.
#include "ImageUnit.h"

namespace {
const char *const CloseDuringBurnQuestion =
    "A burn is running. Closing aborts it, and a write-once disc keeps what has been written so "
    "far. Abort the burn and close?";
const char *const CloseDuringEraseQuestion =
    "An erase is running and cannot be stopped. Close the window when it has ended?";
} // namespace

// The window stays open until the job's end has been handled; the completion handler then
// closes it (CloseIfAsked).
bool TImageForm::CloseQuery() {
    const bool burning = Job == TWindowJob::Burn;
    const bool spending = (burning || Job == TWindowJob::Erase) && Burner->JobRunning();
    if (!spending && !CloseWhenJobEnds)
        return true;
    if (CloseWhenJobEnds ||
        !View.AskYesNo(burning ? CloseDuringBurnQuestion : CloseDuringEraseQuestion))
        return false;
    CloseWhenJobEnds = true;
    if (burning) {
        Burner->Abort();
        AddMessage("Aborting the burn: the window closes when it has ended ...");
    } else {
        AddMessage("The window closes when the erase has ended ...");
    }
    return false;
}

void TImageForm::CloseIfAsked() {
    if (!CloseWhenJobEnds)
        return;
    CloseWhenJobEnds = false;
    View.Close();
}
