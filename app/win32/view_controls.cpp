// The Win32 view: the controls' texts, states, lists, bar and memo.
#include "wide_text.h"
#include "win32_form_view.h"

#include <commctrl.h>

namespace {
// Reads and changes the child windows by sending them their control messages, with texts converted
// between the form's UTF-8 and the system's UTF-16 on the way. ControlWindow finds the window for
// a control; one without a window gives an empty text and ignores a new one. Colours and HasTip
// hold what the windows are not asked for: the background that WM_CTLCOLOR messages look up, and
// whether a tooltip is already registered.
std::wstring WindowText(HWND window) {
    std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}
} // namespace

std::string TWin32FormView::Text(TControl control) const {
    HWND window = ControlWindow(control);
    return window ? Utf8Text(WindowText(window)) : std::string();
}

void TWin32FormView::SetText(TControl control, const std::string &text) {
    if (HWND window = ControlWindow(control))
        SetWindowTextW(window, WideText(text).c_str());
}

void TWin32FormView::ShowFromStart(TControl control) {
    HWND window = ControlWindow(control);
    if (!window)
        return;
    // An empty selection at 0 puts the caret at the start, and scrolling to it shows the beginning
    // of a text too long for its field.
    SendMessageW(window, EM_SETSEL, 0, 0);
    SendMessageW(window, EM_SCROLLCARET, 0, 0);
    std::wstring tip = WindowText(window);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    // The tool is named by its window handle, and the tooltip subclasses that window to see the
    // mouse over it.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = Hwnd;
    tool.uId = UINT_PTR(window);
    tool.lpszText = tip.data();
    const bool added = HasTip[size_t(control)];
    // A tool is added once and has its text replaced afterwards. The tip is the text at this call;
    // SetText does not refresh it.
    SendMessageW(Tooltip, added ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0, LPARAM(&tool));
    HasTip[size_t(control)] = true;
}

bool TWin32FormView::Checked(TControl control) const {
    return SendMessageW(ControlWindow(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TWin32FormView::SetChecked(TControl control, bool checked) {
    // BM_SETCHECK sends no BN_CLICKED, so a change made here does not come back to the form as a
    // click.
    SendMessageW(ControlWindow(control), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TWin32FormView::Enabled(TControl control) const {
    return IsWindowEnabled(ControlWindow(control));
}

void TWin32FormView::SetEnabled(TControl control, bool enabled) {
    EnableWindow(ControlWindow(control), enabled);
}

void TWin32FormView::SetColour(TControl control, TEditColour colour) {
    Colours[size_t(control)] = colour;
    // The repaint makes the control ask for its background again, and Handle then answers with the
    // new colour.
    InvalidateRect(ControlWindow(control), nullptr, TRUE);
}

void TWin32FormView::ClearItems(TControl list) {
    SendMessageW(ControlWindow(list), CB_RESETCONTENT, 0, 0);
}

void TWin32FormView::AddItem(TControl list, const std::string &text) {
    const std::wstring item = WideText(text);
    SendMessageW(ControlWindow(list), CB_ADDSTRING, 0, LPARAM(item.c_str()));
}

int TWin32FormView::ItemCount(TControl list) const {
    return int(SendMessageW(ControlWindow(list), CB_GETCOUNT, 0, 0));
}

std::string TWin32FormView::ItemText(TControl list, int index) const {
    HWND window = ControlWindow(list);
    const LRESULT length = SendMessageW(window, CB_GETLBTEXTLEN, WPARAM(index), 0);
    // Tested before the sizes are worked out: CB_ERR is -1, which would give a buffer of length 0
    // and then a failing resize.
    if (length == CB_ERR)
        return {};
    // The reported length leaves out the terminating null that CB_GETLBTEXT also writes.
    std::wstring text(size_t(length) + 1, L'\0');
    text.resize(size_t(SendMessageW(window, CB_GETLBTEXT, WPARAM(index), LPARAM(text.data()))));
    return Utf8Text(text);
}

int TWin32FormView::ItemIndex(TControl list) const {
    return int(SendMessageW(ControlWindow(list), CB_GETCURSEL, 0, 0));
}

void TWin32FormView::SetItemIndex(TControl list, int index) {
    // An index of -1 clears the selection. No CBN_SELCHANGE follows, so the form's Changed is not
    // called.
    SendMessageW(ControlWindow(list), CB_SETCURSEL, WPARAM(index), 0);
}

void TWin32FormView::SetBarMax(int max) {
    SendMessageW(ControlWindow(TControl::ProgressBar), PBM_SETRANGE32, 0, max);
}

int TWin32FormView::BarMax() const {
    // FALSE asks for the upper limit; the lower one is 0, as SetBarMax sets it.
    return int(SendMessageW(ControlWindow(TControl::ProgressBar), PBM_GETRANGE, FALSE, 0));
}

void TWin32FormView::SetBarPosition(int position) {
    SendMessageW(ControlWindow(TControl::ProgressBar), PBM_SETPOS, WPARAM(position), 0);
}

int TWin32FormView::BarPosition() const {
    return int(SendMessageW(ControlWindow(TControl::ProgressBar), PBM_GETPOS, 0, 0));
}

// The memo's lines are separated by CR LF; a new line goes at the end and is scrolled to.
void TWin32FormView::AddMemoLine(const std::string &line) {
    HWND memo = ControlWindow(TControl::MessageMemo);
    const int length = GetWindowTextLengthW(memo);
    // The break goes before the new line, so the memo's text never ends in a break that MemoLines
    // would read as an extra empty line.
    const std::wstring text = (length > 0 ? L"\r\n" : L"") + WideText(line);
    // With both ends at the text's length nothing is selected, so the next message inserts instead
    // of replacing.
    SendMessageW(memo, EM_SETSEL, WPARAM(length), LPARAM(length));
    SendMessageW(memo, EM_REPLACESEL, FALSE, LPARAM(text.c_str()));
}

void TWin32FormView::ClearMemo() { SetWindowTextW(ControlWindow(TControl::MessageMemo), L""); }

std::vector<std::string> TWin32FormView::MemoLines() const {
    const std::wstring text = WindowText(ControlWindow(TControl::MessageMemo));
    std::vector<std::string> lines;
    if (text.empty())
        return lines;
    for (size_t start = 0;;) {
        const size_t end = text.find(L"\r\n", start);
        // For "a\r\nb" the first pass takes 1 character from 0 and moves to 3; the second finds no
        // break, and substr cuts the huge count down to the remaining "b".
        lines.push_back(Utf8Text(text.substr(start, end - start)));
        if (end == std::wstring::npos)
            return lines;
        start = end + 2;
    }
}
