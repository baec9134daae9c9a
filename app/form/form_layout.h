// ImageUnit: the window's layout as data, read by every view: each control's kind, parent,
// place, caption and first state, the tab order, the timers and the file dialogs.
#pragma once
#include "form_view.h"

#include <array>
#include <span>
#include <utility>

enum class TControlKind : uint8_t {
    Image,
    GroupBox,
    Edit,
    SpeedButton, // takes no focus
    Button,
    DropDownList,
    CheckBox,
    Label,
    ProgressBar,
    Memo, // multi-line, read-only, no word wrap
};

struct TControlPlace {
    TControl Id;
    const char *Name; // the control's object name
    TControlKind Kind;
    // The group box it sits in; the window itself for Id's own value.
    TControl Parent;
    int Left, Top, Width, Height; // within the parent's client area, in pixels at 96 dpi
    const char *Caption;
    bool Enabled = true;
    bool Checked = false;
    bool ReadOnly = false;
    bool Centred = false;
    bool Grey = false; // starts as clBtnFace
    int MaxLength = 0; // 0: any length
};

constexpr int ClientWidth = 542;
constexpr int ClientHeight = 458;

// Indexed by TControl.
extern const std::array<TControlPlace, ControlCount> FormLayout;
inline const TControlPlace &PlaceOf(TControl control) { return FormLayout[size_t(control)]; }
// True when the control sits on the window itself, not in a group box.
inline bool OnWindow(const TControlPlace &place) { return place.Parent == place.Id; }

// The order the Tab key walks the controls that take focus.
std::span<const TControl> TabOrder();

struct TTimerPlace {
    const char *Name;
    int IntervalMs;
};
const TTimerPlace &TimerOf(TFormTimer timer);

// A file dialog's filters as (description, pattern) pairs, patterns separated by ';'.
struct TDialogPlace {
    const char *Name;
    std::span<const std::pair<const char *, const char *>> Filters;
};
const TDialogPlace &DialogOf(TFileDialog dialog);
