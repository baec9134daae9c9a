// ImageUnit: the handlers behind the window's buttons and its speed list.
#include "ImageUnit.h"
#include "ansi_text.h"
#include "component/file_verify.h"
#include "component/speed_rules.h"
#include "display_text.h"
#include "documentation.h"
#include "file_checks.h"

#include <algorithm>
#include <filesystem>

using C = TControl;

void TImageForm::ImageSpeedButtonClick() {
    if (std::string name = View.ChooseFile(TFileDialog::OpenDialog, {}); !name.empty())
        View.SetText(C::ImageEdit, name);
}

// A field that ends with a separator names a folder even when there is none of that name.
void TImageForm::BurnButtonClick() {
    const std::string image = TrimText(View.Text(C::ImageEdit));
    View.SetText(C::ImageEdit, image);
    const char native = char(std::filesystem::path::preferred_separator);
    if (IsFolder(image) || image.ends_with('/') || image.ends_with(native)) {
        BurnFolder(image);
        return;
    }
    if (image.empty() || !FileExists(image))
        return;
    View.ClearMemo();
    Burner->BeginJobCommand(); // an Abort from here on is this burn's
    ApplyWriteSpeed();
    if (!Burner->BurnISOImage(ToAnsi(image))) {
        BurnRefused("Write ISO image failed.", ErrorText());
        return;
    }
    BurnedFolder.clear();
    BurnStarted("Writing ISO image to disc ... ");
}

void TImageForm::BurnRefused(const std::string &what, const std::string &error) {
    AddMessage(what);
    AddMessage("Error: " + error);
}

// The line and Abort come before the controls are disabled: disabling lets waiting messages
// through, and a burn that has already ended must not leave Abort enabled.
void TImageForm::BurnStarted(const std::string &line) {
    Job = TWindowJob::Burn;
    TestWriteJob = Burner->GetTestWrite();
    View.StartTimer(TFormTimer::WriteTimer);
    AddMessage(line);
    View.SetEnabled(C::AbortButton, true);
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
    const std::string image = TrimText(View.Text(C::ImageEdit));
    if (VerifyBurnedFolder(image))
        return;
    const bool withImage = !image.empty();
    const int session = std::max(ChosenSession(), 0);
    std::string problem;
    if (!withImage && !Burner->RefuseWhileJobRuns() &&
        !PrepareFileVerify(*Burner, uint8_t(session), &problem)) {
        AddMessage("Verifying done with error (" + FromAnsi(problem) + ").");
        return;
    }
    View.StartTimer(TFormTimer::WriteTimer);
    const bool started = withImage ? Burner->VerifyDisc(ToAnsi(image)) : Burner->VerifyDisc();
    if (!started) {
        std::string error = ErrorText();
        if (withImage && error == "Error opening file")
            error += ": " + OpenFailureReason(image);
        AddMessage("Verifying done with error (" + error + ").");
        return;
    }
    Job = TWindowJob::Verify;
    View.SetEnabled(C::AbortButton, true);
}

void TImageForm::QuickEraseButtonClick() { StartErase(true, "Erasing disc ..."); }

void TImageForm::FullEraseButtonClick() { StartErase(false, "Start erasing disc ..."); }

void TImageForm::StartErase(bool quick, const std::string &message) {
    View.ClearMemo();
    // The running job's drive is not asked whether it is ready.
    if (Burner->RefuseWhileJobRuns()) {
        AddMessage("Erase failed.");
        AddMessage("Error: " + ErrorText());
        return;
    }
    if (!Burner->IsDeviceReady()) {
        AddMessage("Drive not ready.");
        return;
    }
    if (!Burner->IsDiscErasable()) {
        AddMessage("Disc is not erasable.");
        return;
    }
    EnableControls(false);
    ApplyWriteSpeed();
    View.SetBarMax(100);
    View.StartTimer(TFormTimer::EraseTimer);
    AddMessage(message);
    Burner->EraseDisc(quick);
    Job = TWindowJob::Erase;
}

// While a job runs the drive is not asked: the list stays as it was, the choice with it.
void TImageForm::SpeedComboBoxDropDown() {
    if (Burner->JobRunning())
        return;
    const int remembered = View.ItemIndex(C::SpeedComboBox);
    View.ClearItems(C::SpeedComboBox);
    for (const std::string &entry : BuildSpeedList(*Burner, GroupThousandsLocal))
        View.AddItem(C::SpeedComboBox, entry);
    const bool keep = remembered != -1 && remembered < View.ItemCount(C::SpeedComboBox);
    View.SetItemIndex(C::SpeedComboBox, keep ? remembered : 0);
}

void TImageForm::WebLabelClick() {
    if (std::string readme = InstalledReadme(); !readme.empty())
        View.OpenDocument(readme);
}
