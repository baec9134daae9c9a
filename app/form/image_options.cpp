// ImageUnit: the handlers of the option check boxes and their edits.
#include "ImageUnit.h"
#include "ansi_text.h"
#include "display_text.h"
#include "file_checks.h"

#include <algorithm>
#include <charconv>

using C = TControl;

namespace {
// The text as a whole number, or fallback when it is not one.
int NumberOf(const std::string &text, int fallback) {
    const std::string digits = TrimText(text);
    const char *first = digits.data();
    if (!digits.empty() && digits[0] == '+')
        ++first;
    int value = 0;
    const char *last = digits.data() + digits.size();
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last && first != last ? value : fallback;
}
} // namespace

void TImageForm::TestWriteCheckBoxClick() {
    Burner->SetTestWrite(View.Checked(C::TestWriteCheckBox));
}
void TImageForm::FinalizeDiscCheckBoxClick() {
    Burner->SetFinalizeDisc(View.Checked(C::FinalizeDiscCheckBox));
}
void TImageForm::UDFBridgeCheckBoxClick() {
    Burner->SetUDFBridge(View.Checked(C::UDFBridgeCheckBox));
}
void TImageForm::JolietFSCheckBoxClick() {
    Burner->SetJolietFileSystem(View.Checked(C::JolietFSCheckBox));
}
void TImageForm::UnderrunProtectionCheckBoxClick() {
    Burner->SetBurnProof(View.Checked(C::UnderrunProtectionCheckBox));
}

// The one pattern of the options with an edit: an active box enables its edit and applies
// the edit's value (its exit handler); an inactive one greys it and resets the option.
void TImageForm::OptionBoxClick(TControl box, TControl edit, THandler apply,
                                void (*reset)(TImageForm &)) {
    const bool active = View.Checked(box) && View.Enabled(box);
    View.SetEnabled(edit, active);
    PaintOptionEdit(edit, active);
    if (active)
        (this->*apply)();
    else
        reset(*this);
}

void TImageForm::ImportSessionCheckBoxClick() {
    OptionBoxClick(C::ImportSessionCheckBox, C::ImportSessionEdit,
                   &TImageForm::ImportSessionEditExit, [](TImageForm &form) {
                       form.View.SetText(C::ImportSessionEdit, "0");
                       form.Burner->ImportSession(0, "\\");
                   });
}

void TImageForm::VolumeIDCheckBoxClick() {
    OptionBoxClick(C::VolumeIDCheckBox, C::VolumeIDEdit, &TImageForm::VolumeIDEditExit,
                   [](TImageForm &form) { form.Burner->SetVolumeID(""); });
}

void TImageForm::CacheSizeCheckBoxClick() {
    OptionBoxClick(C::CacheSizeCheckBox, C::CacheSizeEdit, &TImageForm::CacheSizeEditExit,
                   [](TImageForm &form) {
                       form.View.SetText(C::CacheSizeEdit, "2");
                       form.Burner->SetCacheSize(2);
                   });
}

void TImageForm::BootImageCheckBoxClick() {
    View.SetEnabled(C::BootImageSpeedButton,
                    View.Checked(C::BootImageCheckBox) && View.Enabled(C::BootImageCheckBox));
    OptionBoxClick(C::BootImageCheckBox, C::BootImageEdit, &TImageForm::BootImageEditExit,
                   [](TImageForm &form) { form.Burner->SetBootImage(""); });
}

// Session numbers are one byte on the disc; anything else is no session and asks for the last.
int TImageForm::ChosenSession() const {
    if (!View.Checked(C::ImportSessionCheckBox))
        return -1;
    const int session = NumberOf(View.Text(C::ImportSessionEdit), 0);
    return session < 0 || session > 255 ? 0 : session;
}

void TImageForm::ImportSessionEditExit() {
    if (!View.Enabled(C::ImportSessionEdit))
        return;
    const int session = std::max(ChosenSession(), 0);
    View.SetText(C::ImportSessionEdit, std::to_string(session));
    Burner->ImportSession(uint8_t(session), "\\");
}

// The edit shows the size the component took, which caps what it cannot hold.
void TImageForm::CacheSizeEditExit() {
    if (!View.Enabled(C::CacheSizeEdit))
        return;
    int megabytes = NumberOf(View.Text(C::CacheSizeEdit), 2);
    if (megabytes < 0)
        megabytes = 2;
    Burner->SetCacheSize(uint32_t(megabytes));
    View.SetText(C::CacheSizeEdit, std::to_string(Burner->GetCacheSize()));
}

void TImageForm::VolumeIDEditExit() {
    if (!View.Enabled(C::VolumeIDEdit))
        return;
    const std::string id = TrimText(View.Text(C::VolumeIDEdit));
    View.SetText(C::VolumeIDEdit, id);
    if (ToAnsi(id) != Burner->GetVolumeID())
        Burner->SetVolumeID(ToAnsi(id));
}

void TImageForm::BootImageEditExit() {
    if (!View.Enabled(C::BootImageEdit))
        return;
    const std::string name = TrimText(View.Text(C::BootImageEdit));
    View.SetText(C::BootImageEdit, FileExists(name) ? name : std::string());
    if (ToAnsi(View.Text(C::BootImageEdit)) != Burner->GetBootImage())
        Burner->SetBootImage(ToAnsi(View.Text(C::BootImageEdit)));
}

void TImageForm::BootImageSpeedButtonClick() {
    if (std::string name = View.ChooseFile(TFileDialog::OpenDialog1, View.Text(C::BootImageEdit));
        !name.empty()) {
        View.SetText(C::BootImageEdit, name);
        Burner->SetBootImage(ToAnsi(name));
    }
}
