// ImageUnit: the layout table.
#include "form_layout.h"

namespace {
using C = TControl;
using K = TControlKind;

// Fills the first nine members of TControlPlace by position, so their order there must match this
// list. The flags and MaxLength keep their defaults: enabled, unchecked, writable, not grey, any
// length.
constexpr TControlPlace Place(C id, const char *name, K kind, C parent, int left, int top,
                              int width, int height, const char *caption = "") {
    return {id, name, kind, parent, left, top, width, height, caption};
}
// Like the other wrappers here, it takes a row by value and returns the changed copy, so wrappers
// can be nested around a row of the table.
constexpr TControlPlace Disabled(TControlPlace place) {
    place.Enabled = false;
    return place;
}
constexpr TControlPlace Checked(TControlPlace place) {
    place.Checked = true;
    return place;
}
// An option's edit: disabled and grey until its box is checked.
constexpr TControlPlace OptionEdit(C id, const char *name, int left, int top, int width,
                                   int maxLength, const char *text = "") {
    // The text lands in Caption, which for an edit is its first content: "2" for CacheSizeEdit.
    TControlPlace place = Place(id, name, K::Edit, C::OptionsGroupBox, left, top, width, 21, text);
    place.Enabled = false;
    place.Grey = true;
    // A limit of 0 means any length, which BootImageEdit needs because it holds a file name.
    place.MaxLength = maxLength;
    return place;
}
// The left edge and width are those of the progress bar's row, so the two fields line up beneath
// it; only the top differs between them.
constexpr TControlPlace StatusField(C id, const char *name, int top) {
    TControlPlace place = Place(id, name, K::Edit, C::ProgressGroupBox, 69, top, 196, 21);
    place.ReadOnly = true;
    place.Centred = true;
    place.Grey = true;
    return place;
}
// Separate from Enabled: BootImageEdit starts with both restrictions, and enabling it later still
// leaves it closed to typing.
constexpr TControlPlace ReadOnly(TControlPlace place) {
    place.ReadOnly = true;
    return place;
}
// Sets only the first colour; a view's SetColour can change it afterwards.
constexpr TControlPlace Grey(TControlPlace place) {
    place.Grey = true;
    return place;
}
} // namespace

// Rows must stand in the order of TControl, because PlaceOf indexes by the enum value and does not
// look at Id. The array's size rejects a surplus row but not a missing one: that would shift the
// rows after the gap and leave the last entry with a null name. A row that names itself as parent
// sits on the window. Other positions add up through the parents: SpeedComboBox is at 15,22 in a
// box at 312,14 in a box at 16,139, so about 343,175 in the window. Moving a group box therefore
// moves its contents too.
const std::array<TControlPlace, ControlCount> FormLayout = {
    Place(C::LogoImage, "LogoImage", K::Image, C::LogoImage, 16, 8, 325, 64),
    Place(C::ImageGroupBox, "ImageGroupBox", K::GroupBox, C::ImageGroupBox, 16, 78, 510, 55,
          "ISO Image File"),
    Place(C::ImageEdit, "ImageEdit", K::Edit, C::ImageGroupBox, 16, 20, 280, 21),
    Place(C::ImageSpeedButton, "ImageSpeedButton", K::SpeedButton, C::ImageGroupBox, 302, 19, 23,
          22, "..."),
    Place(C::BurnButton, "BurnButton", K::Button, C::ImageGroupBox, 338, 18, 75, 25, "Burn"),
    Disabled(Place(C::AbortButton, "AbortButton", K::Button, C::ImageGroupBox, 419, 18, 75, 25,
                   "Abort")),
    Place(C::DriverGroupBox, "DriverGroupBox", K::GroupBox, C::DriverGroupBox, 16, 139, 510, 80,
          "CD-R/RW Driver"),
    Place(C::DriverComboBox, "DriverComboBox", K::DropDownList, C::DriverGroupBox, 16, 22, 280, 21),
    Place(C::EjectButton, "EjectButton", K::Button, C::DriverGroupBox, 16, 49, 60, 22, "Eject"),
    Place(C::VerifyButton, "VerifyButton", K::Button, C::DriverGroupBox, 82, 49, 60, 22, "Verify"),
    Place(C::QuickEraseButton, "QuickEraseButton", K::Button, C::DriverGroupBox, 148, 49, 71, 22,
          "Quick Erase"),
    Place(C::FullEraseButton, "FullEraseButton", K::Button, C::DriverGroupBox, 225, 49, 71, 22,
          "Full Erase"),
    Place(C::SpeedGroupBox, "SpeedGroupBox", K::GroupBox, C::DriverGroupBox, 312, 14, 182, 54,
          "CD-R/RW Write Speed"),
    Place(C::SpeedComboBox, "SpeedComboBox", K::DropDownList, C::SpeedGroupBox, 15, 22, 152, 21),
    Place(C::OptionsGroupBox, "OptionsGroupBox", K::GroupBox, C::OptionsGroupBox, 16, 225, 510, 102,
          "Options"),
    Place(C::TestWriteCheckBox, "TestWriteCheckBox", K::CheckBox, C::OptionsGroupBox, 16, 19, 69,
          17, "Test Write"),
    Place(C::FinalizeDiscCheckBox, "FinalizeDiscCheckBox", K::CheckBox, C::OptionsGroupBox, 111, 19,
          77, 17, "Finalize Disc"),
    Checked(Place(C::UDFBridgeCheckBox, "UDFBridgeCheckBox", K::CheckBox, C::OptionsGroupBox, 194,
                  19, 71, 17, "UDF Bridge")),
    Checked(Place(C::JolietFSCheckBox, "JolietFSCheckBox", K::CheckBox, C::OptionsGroupBox, 277, 19,
                  102, 17, "Joliet File System")),
    Checked(Place(C::UnderrunProtectionCheckBox, "UnderrunProtectionCheckBox", K::CheckBox,
                  C::OptionsGroupBox, 387, 19, 115, 17, "Underrun Protection")),
    Place(C::ImportSessionCheckBox, "ImportSessionCheckBox", K::CheckBox, C::OptionsGroupBox, 16,
          46, 89, 17, "Import Session:"),
    OptionEdit(C::ImportSessionEdit, "ImportSessionEdit", 111, 44, 35, 4, "0"),
    OptionEdit(C::VolumeIDEdit, "VolumeIDEdit", 277, 44, 217, 60),
    Place(C::VolumeIDCheckBox, "VolumeIDCheckBox", K::CheckBox, C::OptionsGroupBox, 194, 46, 72, 17,
          "Volume ID:"),
    Place(C::CacheSizeCheckBox, "CacheSizeCheckBox", K::CheckBox, C::OptionsGroupBox, 16, 73, 87,
          17, "Cache Size:"),
    OptionEdit(C::CacheSizeEdit, "CacheSizeEdit", 111, 71, 35, 4, "2"),
    Place(C::MBLabel, "MBLabel", K::Label, C::OptionsGroupBox, 150, 74, 22, 13, "(MB)"),
    Place(C::BootImageCheckBox, "BootImageCheckBox", K::CheckBox, C::OptionsGroupBox, 194, 73, 79,
          17, "Boot Image:"),
    ReadOnly(OptionEdit(C::BootImageEdit, "BootImageEdit", 277, 71, 188, 0)),
    Disabled(Place(C::BootImageSpeedButton, "BootImageSpeedButton", K::SpeedButton,
                   C::OptionsGroupBox, 471, 70, 23, 22, "...")),
    Place(C::ProgressGroupBox, "ProgressGroupBox", K::GroupBox, C::ProgressGroupBox, 16, 333, 510,
          100, "Burn Progress"),
    Place(C::ProgressLabel, "ProgressLabel", K::Label, C::ProgressGroupBox, 17, 19, 46, 13,
          "Progress:"),
    Place(C::ProgressBar, "ProgressBar", K::ProgressBar, C::ProgressGroupBox, 69, 18, 196, 17),
    Place(C::StatusLabel, "StatusLabel", K::Label, C::ProgressGroupBox, 28, 44, 35, 13, "Status:"),
    StatusField(C::StatusEdit1, "StatusEdit1", 41),
    StatusField(C::StatusEdit2, "StatusEdit2", 68),
    Grey(Place(C::MessageMemo, "MessageMemo", K::Memo, C::ProgressGroupBox, 277, 18, 217, 71)),
    Place(C::WebLabel, "WebLabel", K::Label, C::WebLabel, 402, 437, 124, 13, "Documentation"),
};

// Leaves out the kinds that take no focus: group boxes, labels, the image, the progress bar and
// the speed buttons. AbortButton is listed though it starts disabled. The order is kept apart from
// the table's because the two differ: the memo comes before the status fields here and after them
// there. A new control that takes focus needs an entry in both.
std::span<const TControl> TabOrder() {
    // Static, because the returned span only points at the array and would dangle if it ended with
    // the call.
    static constexpr TControl order[] = {C::ImageEdit,
                                         C::BurnButton,
                                         C::AbortButton,
                                         C::DriverComboBox,
                                         C::EjectButton,
                                         C::VerifyButton,
                                         C::QuickEraseButton,
                                         C::FullEraseButton,
                                         C::SpeedComboBox,
                                         C::TestWriteCheckBox,
                                         C::FinalizeDiscCheckBox,
                                         C::UDFBridgeCheckBox,
                                         C::JolietFSCheckBox,
                                         C::UnderrunProtectionCheckBox,
                                         C::ImportSessionCheckBox,
                                         C::ImportSessionEdit,
                                         C::VolumeIDEdit,
                                         C::VolumeIDCheckBox,
                                         C::CacheSizeCheckBox,
                                         C::CacheSizeEdit,
                                         C::BootImageCheckBox,
                                         C::BootImageEdit,
                                         C::MessageMemo,
                                         C::StatusEdit1,
                                         C::StatusEdit2};
    return order;
}

// The rows follow the order of TFormTimer, whose value is the index. The reference stays valid
// after the call because the array is static. At 50 ms the write timer is due 20 times a second,
// at 200 ms the erase timer 5 times.
const TTimerPlace &TimerOf(TFormTimer timer) {
    static constexpr TTimerPlace timers[] = {{"WriteTimer", 50}, {"EraseTimer", 200}};
    return timers[size_t(timer)];
}

const TDialogPlace &DialogOf(TFileDialog dialog) {
    // The filter arrays are static because each dialog's span refers to them without owning them.
    // Both spellings of the extension are listed, since a pattern may be matched with regard to
    // case.
    static constexpr std::pair<const char *, const char *> image[] = {
        {"ISO Image Files (*.iso)", "*.iso;*.ISO"}, {"All Files (*.*)", "*"}};
    static constexpr std::pair<const char *, const char *> any[] = {{"All Files (*.*)", "*"}};
    // The rows follow the order of TFileDialog. Each span takes its length from its array, so
    // OpenDialog offers two filters and OpenDialog1 one, and a filter added above needs no count
    // changed here.
    static const TDialogPlace dialogs[] = {{"OpenDialog", image}, {"OpenDialog1", any}};
    return dialogs[size_t(dialog)];
}
