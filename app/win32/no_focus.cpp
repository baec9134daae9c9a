// The Win32 view: the subclassed speed buttons and memo.
#include "no_focus.h"

#include <commctrl.h>

namespace {
// Makes a push button click without moving the focus, and an edit give up Tab and Enter.
// SpeedButtonProc stands in for the button's own mouse handling: a press captures the mouse, moves
// update the pressed look, and a release inside sends the parent the WM_COMMAND of an ordinary
// click.
bool Inside(HWND button, LPARAM point) {
    RECT area;
    GetClientRect(button, &area);
    const POINT at{short(LOWORD(point)), short(HIWORD(point))};
    return PtInRect(&area, at);
}

LRESULT CALLBACK SpeedButtonProc(HWND button, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR) {
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The press is not passed on, since the button's own handling would take the focus. The
        // capture brings the moves and the release here even from outside the button.
        SetCapture(button);
        SendMessageW(button, BM_SETSTATE, TRUE, 0);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == button)
            SendMessageW(button, BM_SETSTATE, Inside(button, lParam), 0);
        return 0;
    case WM_LBUTTONUP: {
        if (GetCapture() != button)
            return 0;
        ReleaseCapture();
        SendMessageW(button, BM_SETSTATE, FALSE, 0);
        // Letting go outside the button cancels the click.
        if (Inside(button, lParam))
            SendMessageW(GetParent(button), WM_COMMAND,
                         MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), LPARAM(button));
        return 0;
    }
    default: return DefSubclassProc(button, msg, wParam, lParam);
    }
}

LRESULT CALLBACK MemoProc(HWND memo, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    // The edit answers first, so its other dialog codes are kept.
    const LRESULT result = DefSubclassProc(memo, msg, wParam, lParam);
    if (msg == WM_GETDLGCODE)
        return result & ~LRESULT(DLGC_WANTALLKEYS | DLGC_WANTTAB);
    return result;
}
} // namespace

void TakeNoFocus(HWND button) { SetWindowSubclass(button, SpeedButtonProc, 1, 0); }

void LetTabLeave(HWND memo) { SetWindowSubclass(memo, MemoProc, 1, 0); }
