// ImageUnit: the window's start-up, the drive list, the events the views report and the
// routines the handlers share.
#include "ImageUnit.h"
#include "ansi_text.h"
#include "component/speed_rules.h"
#include "display_text.h"

using C = TControl;

// Runs the main window's logic against an abstract view, with no toolkit calls of its own. The
// view reports user actions through entry points such as Clicked and Exited, which pick a handler;
// handlers act on Burner and write back through View. Job threads take the other path: the wake-up
// goes to the view, and MessagesPosted then lets the component deliver its messages. The
// constructor already fills the controls, so the view must be usable before the form exists and
// must outlive it.
TImageForm::TImageForm(IFormView &view) : View(view) { FormCreate(); }

TImageForm::~TImageForm() {
    // The component joins its job threads; a job that ends meanwhile must not wake a window
    // that is going away.
    if (Burner && Burner->MessageWindow())
        Burner->MessageWindow()->SetWakeup({});
    // Reset here, and not left to member destruction, so that BurnedFolder and the other later
    // members still exist while the job threads are joined.
    Burner.reset();
}

void TImageForm::FormCreate() {
    View.ClearItems(C::SpeedComboBox);
    View.AddItem(C::SpeedComboBox, "Max");
    View.SetItemIndex(C::SpeedComboBox, 0);
    Burner = std::make_unique<TZavBurnerPro>(this);
    // May be called on a job thread, so it does nothing but ask the view for a wake-up; the
    // messages themselves are handled in MessagesPosted.
    Burner->MessageWindow()->SetWakeup([this] { View.WakeFromAnyThread(); });
    // The callbacks are in place before the scan and before a job can start, and they capture
    // this, so the component must go before the form does.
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
    // An entry's index doubles as the device number in DriverComboBoxChange, so the drive list
    // must be empty on entry and must keep the order of these calls.
    for (int i = 0; i < Burner->GetDeviceCount(); ++i)
        View.AddItem(C::DriverComboBox, TidyDriveName(FromAnsi(Burner->GetDeviceName(uint8_t(i)))));
    // Preselects the last drive found: with two drives, index 1.
    View.SetItemIndex(C::DriverComboBox, View.ItemCount(C::DriverComboBox) - 1);
    // Called directly, so Burner and SelectedDrive match the preselected entry without relying on
    // the view to report an index set by code.
    DriverComboBoxChange();

    View.SetChecked(C::TestWriteCheckBox, Burner->GetTestWrite());
    View.SetChecked(C::FinalizeDiscCheckBox, Burner->GetFinalizeDisc());
    View.SetChecked(C::UDFBridgeCheckBox, Burner->GetUDFBridge());
    View.SetChecked(C::JolietFSCheckBox, Burner->GetJolietFileSystem());
    View.SetChecked(C::UnderrunProtectionCheckBox, Burner->GetBurnProof());

    // The component's texts are converted on the way in because the view takes UTF-8.
    View.SetText(C::VolumeIDEdit, FromAnsi(Burner->GetVolumeID()));
    View.SetText(C::CacheSizeEdit, std::to_string(Burner->GetCacheSize()));
    View.SetText(C::BootImageEdit, FromAnsi(Burner->GetBootImage()));
}

// A running job keeps its drive: the list goes back to it, so that it never names a drive the
// next job would not use.
void TImageForm::DriverComboBoxChange() {
    if (Burner->RefuseWhileJobRuns()) {
        // SelectedDrive still holds the last accepted entry, as it is updated only below the
        // refusal test.
        View.SetItemIndex(C::DriverComboBox, SelectedDrive);
        AddMessage("Error: " + ErrorText());
        return;
    }
    SelectedDrive = View.ItemIndex(C::DriverComboBox);
    Burner->SelectDevice(uint8_t(SelectedDrive));
    View.SetEnabled(C::BurnButton, true);
}

// Looks the control up in a table and calls its handler through a member pointer. A control
// without a row is ignored, so a new button or check box needs one here to have an effect.
void TImageForm::Clicked(TControl control) {
    static constexpr std::pair<TControl, THandler> handlers[] = {
        {C::ImageSpeedButton, &TImageForm::ImageSpeedButtonClick},
        {C::BurnButton, &TImageForm::BurnButtonClick},
        {C::AbortButton, &TImageForm::AbortButtonClick},
        {C::EjectButton, &TImageForm::EjectButtonClick},
        {C::VerifyButton, &TImageForm::VerifyButtonClick},
        {C::QuickEraseButton, &TImageForm::QuickEraseButtonClick},
        {C::FullEraseButton, &TImageForm::FullEraseButtonClick},
        {C::TestWriteCheckBox, &TImageForm::TestWriteCheckBoxClick},
        {C::FinalizeDiscCheckBox, &TImageForm::FinalizeDiscCheckBoxClick},
        {C::UDFBridgeCheckBox, &TImageForm::UDFBridgeCheckBoxClick},
        {C::JolietFSCheckBox, &TImageForm::JolietFSCheckBoxClick},
        {C::UnderrunProtectionCheckBox, &TImageForm::UnderrunProtectionCheckBoxClick},
        {C::ImportSessionCheckBox, &TImageForm::ImportSessionCheckBoxClick},
        {C::VolumeIDCheckBox, &TImageForm::VolumeIDCheckBoxClick},
        {C::CacheSizeCheckBox, &TImageForm::CacheSizeCheckBoxClick},
        {C::BootImageCheckBox, &TImageForm::BootImageCheckBoxClick},
        {C::BootImageSpeedButton, &TImageForm::BootImageSpeedButtonClick},
        {C::WebLabel, &TImageForm::WebLabelClick},
    };
    // The loop does not stop at a match: a control entered twice would run both handlers, so each
    // has a single row.
    for (const auto &[id, handler] : handlers)
        if (id == control)
            (this->*handler)();
}

// Choosing a speed needs no handler, because ApplyWriteSpeed reads the selected entry when it is
// called.
void TImageForm::Changed(TControl list) {
    if (list == C::DriverComboBox)
        DriverComboBoxChange();
}

void TImageForm::DroppingDown(TControl list) {
    if (list == C::SpeedComboBox)
        SpeedComboBoxDropDown();
}

void TImageForm::Exited(TControl edit) {
    // Only the four option edits have something to apply; leaving another edit, such as ImageEdit,
    // falls to the default and does nothing.
    switch (edit) {
    case C::ImportSessionEdit: ImportSessionEditExit(); break;
    case C::VolumeIDEdit: VolumeIDEditExit(); break;
    case C::CacheSizeEdit: CacheSizeEditExit(); break;
    case C::BootImageEdit: BootImageEditExit(); break;
    default: break;
    }
}

// Whatever is not WriteTimer is treated as the erase timer, so a third timer would need a branch
// of its own.
void TImageForm::TimerTick(TFormTimer timer) {
    if (timer == TFormTimer::WriteTimer)
        WriteTimerTimer();
    else
        EraseTimerTimer();
}

void TImageForm::MessagesPosted() { Burner->ProcessMessages(); }

// AbortButton is left out and keeps its state. The list is the full set that a job's start and end
// switch, so a new control of that kind belongs in it.
void TImageForm::EnableControls(bool enable) {
    for (TControl control : {C::BurnButton,
                             C::ImageEdit,
                             C::ImageSpeedButton,
                             C::DriverComboBox,
                             C::EjectButton,
                             C::QuickEraseButton,
                             C::FullEraseButton,
                             C::SpeedComboBox,
                             C::VerifyButton,
                             C::OptionsGroupBox,
                             C::TestWriteCheckBox,
                             C::FinalizeDiscCheckBox,
                             C::UDFBridgeCheckBox,
                             C::JolietFSCheckBox,
                             C::UnderrunProtectionCheckBox,
                             C::ImportSessionCheckBox,
                             C::VolumeIDCheckBox,
                             C::CacheSizeCheckBox,
                             C::BootImageCheckBox,
                             C::ImportSessionEdit,
                             C::CacheSizeEdit,
                             C::VolumeIDEdit,
                             C::BootImageEdit,
                             C::BootImageSpeedButton})
        View.SetEnabled(control, enable);
    // Must follow the loop, since PaintOptionEdits asks the view which edits are enabled.
    PaintOptionEdits();
    // Events handled here may enter the form again before this call returns, so callers should set
    // their own state first.
    View.ProcessEvents();
}

void TImageForm::PaintOptionEdits() {
    const std::pair<TControl, TControl> options[] = {
        {C::ImportSessionEdit, C::ImportSessionCheckBox},
        {C::CacheSizeEdit, C::CacheSizeCheckBox},
        {C::VolumeIDEdit, C::VolumeIDCheckBox},
        {C::BootImageEdit, C::BootImageCheckBox}};
    // An enabled edit with an unchecked box gets the inactive colour; both conditions must hold
    // for the input colour.
    for (const auto &[edit, box] : options)
        PaintOptionEdit(edit, View.Enabled(edit) && View.Checked(box));
}

void TImageForm::PaintOptionEdit(TControl edit, bool asInput) {
    View.SetColour(edit, asInput ? TEditColour::clWindow : TEditColour::clBtnFace);
}

void TImageForm::ApplyWriteSpeed() {
    const int index = View.ItemIndex(C::SpeedComboBox);
    // With nothing selected the index is negative and the multiple is 0, without asking the view
    // for an entry that does not exist. A negative result from MultipleOfEntry also ends up as 0
    // in the call below.
    const int multiple = index < 0 ? 0 : MultipleOfEntry(View.ItemText(C::SpeedComboBox, index));
    ::ApplyWriteSpeed(*Burner, multiple > 0 ? multiple : 0);
}

void TImageForm::AddMessage(const std::string &line) { View.AddMemoLine(line); }

// Converted so that it can be joined to the form's own UTF-8 text, as in the message of a refused
// drive change.
std::string TImageForm::ErrorText() { return FromAnsi(Burner->GetErrorText()); }
