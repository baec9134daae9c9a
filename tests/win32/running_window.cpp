// plivanto.exe driven from outside: its start, its window found by class and process, and
// the messages a user's actions send.
#include "running_window.h"

#include <commctrl.h>

namespace {
// Runs the program as a child process and works its window through messages. The constructor polls
// the desktop's windows until the form shows, and the control methods then go through Send, which
// gives up after this many milliseconds so that a hung program cannot block the tests. Text feeds
// MemoLines, which WaitForMemoLine polls; the destructor closes the window and waits before it
// releases the process.
constexpr UINT SendTimeoutMs = 30000;

// Travels through EnumWindows as its LPARAM: the process id goes in, the window comes out.
struct TSearch {
    DWORD ProcessId;
    HWND Found;
};

BOOL CALLBACK TakeOwnWindow(HWND window, LPARAM data) {
    auto *search = reinterpret_cast<TSearch *>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    // The process id tells this program from another copy of it, and a form not yet visible is
    // left for a later poll.
    if (process == search->ProcessId && std::wstring(name) == FormWindowClass &&
        IsWindowVisible(window)) {
        search->Found = window;
        return FALSE;
    }
    return TRUE;
}

// On a timeout or a dead window the result stays 0, which callers see as an empty text or a count
// of zero.
LRESULT Send(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, msg, wParam, lParam, SMTO_ABORTIFHUNG, SendTimeoutMs, &result);
    return LRESULT(result);
}

std::string Narrow(const std::wstring &wide) {
    std::string text;
    for (wchar_t c : wide)
        text += c < 128 ? char(c) : '?';
    return text;
}
} // namespace

TRunningWindow::TRunningWindow(const std::wstring &drive) {
    // The child inherits this process's environment, so the variable has to be set before it is
    // created.
    SetEnvironmentVariableW(L"PLIVANTO_VIRTUAL_DRIVE", drive.c_str());
    std::wstring command = L"\"" PLIVANTO_WINDOW_EXE L"\"";
    // CreateProcessW may write into its command line, so it gets a buffer of its own; the quotes
    // hold a path with spaces together.
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &Process))
        return;
    WaitForInputIdle(Process.hProcess, 30000);
    // 600 polls of 50 ms, about 30 seconds; without a window by then Form stays null.
    for (int poll = 0; poll < 600 && !Form; ++poll) {
        TSearch search{Process.dwProcessId, nullptr};
        EnumWindows(TakeOwnWindow, LPARAM(&search));
        Form = search.Found;
        if (!Form)
            Sleep(50);
    }
}

TRunningWindow::~TRunningWindow() {
    if (!Process.hProcess)
        return;
    if (CloseAndWait() == STILL_ACTIVE)
        TerminateProcess(Process.hProcess, 1);
    CloseHandle(Process.hThread);
    CloseHandle(Process.hProcess);
}

std::wstring TRunningWindow::Text(TControl control) const {
    HWND window = Control(control);
    // The extra character is for the terminator, which WM_GETTEXT counts in the size but not in
    // its result: "abc" needs 4 and returns 3.
    std::wstring text(size_t(Send(window, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(size_t(Send(window, WM_GETTEXT, text.size(), LPARAM(text.data()))));
    return text;
}

void TRunningWindow::Type(TControl control, const std::wstring &text) const {
    Send(Control(control), WM_SETTEXT, 0, LPARAM(text.c_str()));
}

void TRunningWindow::Click(TControl control) const { Send(Control(control), BM_CLICK, 0, 0); }

void TRunningWindow::Choose(TControl list, int index) const {
    HWND window = Control(list);
    Send(window, CB_SHOWDROPDOWN, TRUE, 0);
    Send(window, CB_SETCURSEL, WPARAM(index), 0);
    Send(window, CB_SHOWDROPDOWN, FALSE, 0);
}

int TRunningWindow::ItemCount(TControl list) const {
    return int(Send(Control(list), CB_GETCOUNT, 0, 0));
}

int TRunningWindow::BarPosition() const {
    return int(Send(Control(TControl::ProgressBar), PBM_GETPOS, 0, 0));
}

int TRunningWindow::BarMax() const {
    // FALSE asks for the upper limit. With no range structure passed, no pointer crosses into the
    // other process.
    return int(Send(Control(TControl::ProgressBar), PBM_GETRANGE, FALSE, 0));
}

std::vector<std::wstring> TRunningWindow::MemoLines() const {
    const std::wstring text = Text(TControl::MessageMemo);
    std::vector<std::wstring> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        // Steps over the line break: "a\r\n\r\nb" gives "a", "" and "b", and a break at the very
        // end adds no empty line.
        start = end + 2;
    }
    return lines;
}

std::string TRunningWindow::Memo() const {
    std::string memo = "the memo:\n";
    for (const std::wstring &line : MemoLines())
        memo += "  " + Narrow(line) + "\n";
    return memo;
}

bool TRunningWindow::WaitForMemoLine(const std::wstring &line, int seconds,
                                     void (*each)(TRunningWindow &, void *), void *data) {
    // Twenty polls of 50 ms make a second; time spent in `each` and in the messages comes on top.
    for (int poll = 0; poll < seconds * 20; ++poll) {
        if (each)
            each(*this, data);
        for (const std::wstring &shown : MemoLines())
            if (shown == line)
                return true;
        Sleep(50);
    }
    return false;
}

DWORD TRunningWindow::CloseAndWait() {
    // Posted, not sent, so the wait below is the only limit on how long closing takes. A window
    // already gone is skipped, which lets the destructor call this again.
    if (IsWindow(Form))
        PostMessageW(Form, WM_CLOSE, 0, 0);
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(Process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(Process.hProcess, &code);
    return code;
}
