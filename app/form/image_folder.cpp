// ImageUnit: a data disc burned from the folder in the image field, its read-back, and the
// folders and files dropped on the window.
#include "ImageUnit.h"
#include "ansi_text.h"
#include "file_checks.h"

using C = TControl;

namespace {
// The component keeps a boot image it refused the last one for: the disc must not start
// from a file the edit does not show.
const char *const BootImageRefusal =
    "A boot image is a file of 2048 bytes, or a floppy image of 1.2, 1.44 or 2.88 MB.";
} // namespace

// Laying the disc out walks the whole folder on this thread before the burn starts.
void TImageForm::BurnFolder(const std::string &folder) {
    View.ClearMemo();
    if (std::string problem = PrepareDataDisc(folder); !problem.empty()) {
        BurnRefused("Write data disc failed.", problem);
        return;
    }
    Burner->BeginJobCommand(); // an Abort from here on is this burn's
    ApplyWriteSpeed();
    if (!Burner->BurnFiles()) {
        BurnedFolder.clear();
        BurnRefused("Write data disc failed.", ErrorText());
        return;
    }
    BurnedFolder = CanonicalName(folder);
    // The memo is narrow: the folder's own name, unless it has none (a drive's root).
    std::string name = FolderName(folder);
    if (name.empty())
        name = folder;
    BurnStarted(ChosenSession() < 0 ? "Writing data disc from folder " + name + " ..."
                                    : "Adding the files of folder " + name + " to the disc ...");
    if (Burner->GetUdfKept())
        AddMessage("The disc has a UDF file system: it is written again with the new files, so "
                   "that UDF readers see them.");
}

// The options as the window shows them: an unchecked Boot Image box means no boot image.
std::string TImageForm::PrepareDataDisc(const std::string &folder) {
    const std::string boot = View.Text(C::BootImageEdit);
    if (!View.Checked(C::BootImageCheckBox) || boot.empty())
        Burner->ClearBootImage();
    else if (ToAnsi(boot) != Burner->GetBootImage())
        return BootImageRefusal;
    // With Import Session on, the folder's files join those of the disc's session.
    const int session = ChosenSession();
    if (session < 0 ? !Burner->PrepareFolderContents(ToAnsi(folder))
                    : !Burner->PrepareFolderAppend(ToAnsi(folder), uint8_t(session)))
        return Burner->GetFilesError();
    return {};
}

bool TImageForm::VerifyBurnedFolder(const std::string &field) {
    if (BurnedFolder.empty() || field.empty() || CanonicalName(field) != BurnedFolder)
        return false;
    View.StartTimer(TFormTimer::WriteTimer);
    // The data disc was burned, so only a running job or the drive keeps the read-back back.
    if (!Burner->VerifyFiles()) {
        AddMessage("Verifying done with error (" + ErrorText() + ").");
        return true;
    }
    Job = TWindowJob::Verify;
    View.SetEnabled(C::AbortButton, true);
    return true;
}

bool TImageForm::AcceptsDrop() const { return View.Enabled(C::ImageEdit); }

void TImageForm::Dropped(const std::string &path) {
    if (!View.Enabled(C::ImageEdit) || path.empty())
        return;
    View.SetText(C::ImageEdit, path);
}

// A name relative to where the program was started would change meaning with the file
// dialog's folder: the field shows it whole.
void TImageForm::StartWith(const std::string &path) {
    if (path.empty())
        return;
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(PathOf(path), error);
    View.SetText(C::ImageEdit, error ? path : Utf8Of(whole.lexically_normal()));
}
