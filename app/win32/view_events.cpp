// The Win32 view: the window's messages, turned into the form's entry points.
#include "app/form/ImageUnit.h"
#include "control_ids.h"
#include "wide_text.h"
#include "win32_form_view.h"

#include <shellapi.h>

namespace {
// WM_APP + 2: an edit lost the focus before the focus had reached its new owner.
constexpr UINT EditLeft = 0x8000 + 2;
} // namespace

// Ties the window to its view. The constructor's this arrives in WM_NCCREATE and is kept in the
// window's user data for the messages that follow.
LRESULT CALLBACK TWin32FormView::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto *view = static_cast<TWin32FormView *>(
            reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
        // Set before Handle runs, which passes Hwnd on to DefWindowProcW while CreateWindowExW has
        // not yet returned.
        view->Hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(view));
    }
    auto *view = reinterpret_cast<TWin32FormView *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages that come before WM_NCCREATE, such as WM_GETMINMAXINFO, find no view and get the
    // default treatment.
    return view ? view->Handle(msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool TWin32FormView::ControlOf(HWND child, TControl *control) const {
    // Controls without a window have a null entry, so a null child must not match. When nothing
    // matches, *control is left as it was.
    for (size_t i = 0; i < Controls.size(); ++i)
        if (child && Controls[i] == child) {
            *control = TControl(i);
            return true;
        }
    return false;
}

// A case that returns has dealt with the message; one that breaks leaves it to DefWindowProcW.
// Form is null until Attach, and user actions are dropped until then.
LRESULT TWin32FormView::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    TControl control{};
    switch (msg) {
    case WM_COMMAND:
        // The sender is found by its window, not its identifier, so a command that carries no
        // control window is ignored.
        if (ControlOf(reinterpret_cast<HWND>(lParam), &control))
            Command(control, HIWORD(wParam));
        return 0;
    case WM_TIMER:
        // Identifiers run from 1, as StartTimer gives them: 1 is the enum's value 0.
        if (Form && wParam >= 1 && wParam <= Timers.size())
            Form->TimerTick(TFormTimer(wParam - 1));
        return 0;
    case FormMessagesPosted:
        if (Form)
            Form->MessagesPosted();
        return 0;
    case EditLeft: {
        HWND now = GetFocus();
        const auto edit = TControl(wParam);
        // By now the focus has settled. The exit counts if another control of this window has it,
        // not if the edit got it back or the window lost it.
        if (Form && now && now != Controls[size_t(edit)] && IsChild(Hwnd, now))
            Form->Exited(edit);
        return 0;
    }
    case WM_CTLCOLOREDIT:
    // Read-only and disabled edits ask with this message instead of WM_CTLCOLOREDIT. Labels send
    // it too, so the kind is checked below.
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        if (!ControlOf(reinterpret_cast<HWND>(lParam), &control))
            break;
        const TControlKind kind = PlaceOf(control).Kind;
        if (kind == TControlKind::Edit || kind == TControlKind::Memo) {
            const int colour =
                Colours[size_t(control)] == TEditColour::clWindow ? COLOR_WINDOW : COLOR_BTNFACE;
            // The background colour fills behind the characters and the brush fills the rest, so
            // both must be the same. System colour brushes are not to be deleted.
            SetBkColor(dc, GetSysColor(colour));
            return LRESULT(GetSysColorBrush(colour));
        }
        break;
    }
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wParam) == Controls[size_t(TControl::WebLabel)]) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            // TRUE stops further handling, which would set the arrow again.
            return TRUE;
        }
        break;
    case WM_DROPFILES: Dropped(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_CLOSE:
        // The form can refuse by returning false from CloseQuery; the window then stays open.
        if (!Form || Form->CloseQuery()) {
            DestroyWindow(Hwnd);
            PostQuitMessage(0);
        }
        return 0;
    case WM_DESTROY:
        // Cleared first, so that job threads stop posting to a window that is going away.
        WakeTarget = nullptr;
        RemoveNotice();
        return 0;
    case WM_ACTIVATE:
        // A plain window forgets which control had the focus; a dialog-like one keeps it.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(Hwnd, focus))
                LastFocus = focus;
        } else {
            // On the first activation, or when the remembered control has been disabled, the focus
            // goes to the first control in tab order.
            HWND back = LastFocus && IsWindowEnabled(LastFocus)
                            ? LastFocus
                            : Controls[size_t(TabOrder().front())];
            SetFocus(back);
        }
        // DefWindowProcW would give the focus to the window itself and undo the SetFocus.
        return 0;
    case WM_DPICHANGED:
        DpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT *>(lParam));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(Hwnd, &paint);
        PaintLogo(dc);
        EndPaint(Hwnd, &paint);
        return 0;
    }
    default: break;
    }
    return DefWindowProcW(Hwnd, msg, wParam, lParam);
}

void TWin32FormView::Command(TControl control, UINT code) {
    if (!Form)
        return;
    switch (PlaceOf(control).Kind) {
    case TControlKind::Button:
    case TControlKind::SpeedButton:
    case TControlKind::CheckBox:
    case TControlKind::Label: // only the web label notifies (STN_CLICKED)
        // STN_CLICKED and BN_CLICKED are both 0, so this one test serves the label as well.
        if (code == BN_CLICKED)
            Form->Clicked(control);
        break;
    case TControlKind::DropDownList:
        if (code == CBN_SELCHANGE)
            Form->Changed(control);
        else if (code == CBN_DROPDOWN)
            Form->DroppingDown(control);
        break;
    case TControlKind::Edit:
        if (code == EN_KILLFOCUS)
            EditLostFocus(control);
        break;
    default: break;
    }
}

// An edit's exit counts when the focus went to another control of this window, not when the
// window was deactivated. Where the focus has not moved on yet, the check waits for it.
void TWin32FormView::EditLostFocus(TControl edit) {
    HWND now = GetFocus();
    // The posted message is handled after the current one, when the focus has had time to move.
    if (now == Controls[size_t(edit)])
        PostMessageW(Hwnd, EditLeft, WPARAM(edit), 0);
    else if (now && IsChild(Hwnd, now))
        Form->Exited(edit);
}

void TWin32FormView::Dropped(HDROP drop) {
    std::wstring path;
    // The index 0xFFFFFFFF asks for the number of files; of several, the first is taken.
    if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
        // The length leaves out the null: an 8-character path needs a buffer of 9 and is then cut
        // back to 8.
        path.resize(DragQueryFileW(drop, 0, nullptr, 0) + 1);
        path.resize(DragQueryFileW(drop, 0, path.data(), UINT(path.size())));
    }
    // Frees the drop whether or not the form wants it, once the path has been copied.
    DragFinish(drop);
    if (Form && !path.empty() && Form->AcceptsDrop())
        Form->Dropped(Utf8Text(path));
}
