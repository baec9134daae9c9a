// The Win32 view: the timers, the file-open dialogs, the question, the documentation, and
// the calls that reach the window's thread.
#include "control_ids.h"
#include "wide_text.h"
#include "win32_form_view.h"

#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>

namespace {
// "description\0pattern\0...\0\0", as the dialog takes its filters.
std::wstring FilterOf(const TDialogPlace &dialog) {
    std::wstring filter;
    for (const auto &[description, pattern] : dialog.Filters) {
        // Adding the null as a character keeps it inside the string. The pair "Images", "*.png"
        // becomes "Images\0*.png\0", and the last null closes the list.
        filter += WideText(description) + L'\0';
        filter += WideText(pattern) + L'\0';
    }
    return filter + L'\0';
}

std::wstring FolderOf(const std::wstring &path) {
    // Both separators count: "C:\data\a.png" gives "C:\data", and a bare file name gives an empty
    // folder.
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}
} // namespace

void TWin32FormView::StartTimer(TFormTimer timer) {
    // Timer identifiers must not be 0, so the enum value is moved up by one; Handle takes the one
    // off again. Starting a running timer again replaces it and restarts its interval.
    SetTimer(Hwnd, UINT_PTR(timer) + 1, UINT(TimerOf(timer).IntervalMs), nullptr);
    Timers[size_t(timer)] = true;
}

void TWin32FormView::StopTimer(TFormTimer timer) {
    KillTimer(Hwnd, UINT_PTR(timer) + 1);
    Timers[size_t(timer)] = false;
}

bool TWin32FormView::TimerRunning(TFormTimer timer) const { return Timers[size_t(timer)]; }

std::string TWin32FormView::ChooseFile(TFileDialog dialog, const std::string &start) {
    const std::wstring filter = FilterOf(DialogOf(dialog));
    const std::wstring from = WideText(start);
    const DWORD attributes =
        from.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(from.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so it has to be ruled out
    // first.
    const bool folder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    const bool file = attributes != INVALID_FILE_ATTRIBUTES && !folder;
    // An existing folder is opened itself; for a file, or a path that does not exist, the dialog
    // starts in the folder part.
    const std::wstring initialFolder = folder ? from : FolderOf(from);
    std::wstring chosen(32768, L'\0');
    // Only an existing file is offered as the preset name. The replacement keeps the buffer at
    // 32768 characters, with nulls after the path.
    if (file)
        chosen.replace(0, from.size(), from);
    OPENFILENAMEW open{};
    open.lStructSize = sizeof(open);
    open.hwndOwner = Hwnd;
    // The structure holds bare pointers, so the filter, folder and buffer strings must live until
    // the dialog returns.
    open.lpstrFilter = filter.c_str();
    open.nFilterIndex = 1;
    open.lpstrFile = chosen.data();
    open.nMaxFile = DWORD(chosen.size());
    open.lpstrInitialDir = initialFolder.empty() ? nullptr : initialFolder.c_str();
    // OFN_NOCHANGEDIR keeps the user's browsing from changing the process's current directory, on
    // which relative paths depend.
    open.Flags =
        OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // Cancelling and failing both give an empty string.
    if (!GetOpenFileNameW(&open))
        return {};
    chosen.resize(chosen.find(L'\0'));
    return Utf8Text(chosen);
}

bool TWin32FormView::AskYesNo(const std::string &question) {
    // No is the default button, so a stray Enter does not agree.
    return MessageBoxW(Hwnd, WideText(question).c_str(), FormWindowTitle,
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// A document type with no program of its own (README.md on a bare system) opens in Notepad.
void TWin32FormView::OpenDocument(const std::string &path) {
    const std::wstring document = WideText(path);
    const auto opened =
        INT_PTR(ShellExecuteW(Hwnd, L"open", document.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (opened == SE_ERR_NOASSOC)
        ShellExecuteW(Hwnd, L"open", L"notepad.exe", (L"\"" + document + L"\"").c_str(), nullptr,
                      SW_SHOWNORMAL);
}

// A dialog or message box of this program in front counts as not active, because it is a different
// window.
bool TWin32FormView::IsActive() const { return GetForegroundWindow() == Hwnd; }

namespace {
template <size_t N> void CopyText(wchar_t (&to)[N], const std::string &utf8) {
    const std::wstring text = WideText(utf8);
    // Longer text is cut to leave room for the null: a 64-character field takes at most 63.
    const size_t length = std::min(text.size(), N - 1);
    text.copy(to, length);
    to[length] = L'\0';
}

NOTIFYICONDATAW NoticeIcon(HWND window) {
    NOTIFYICONDATAW icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = window;
    // The shell knows the icon by its window and this number together, so adding, changing and
    // deleting must use the same pair.
    icon.uID = 1;
    return icon;
}
} // namespace

void TWin32FormView::Notify(const std::string &summary, const std::string &body) {
    NOTIFYICONDATAW icon = NoticeIcon(Hwnd);
    icon.uFlags = NIF_ICON | NIF_TIP | NIF_INFO;
    icon.hIcon = reinterpret_cast<HICON>(GetClassLongPtrW(Hwnd, GCLP_HICONSM));
    CopyText(icon.szTip, summary);
    CopyText(icon.szInfoTitle, summary);
    CopyText(icon.szInfo, body);
    icon.dwInfoFlags = NIIF_INFO;
    // The first notice adds the icon and later ones change it. A failed change leaves the flag
    // true, so that RemoveNotice still deletes the icon.
    NoticeShown = Shell_NotifyIconW(NoticeShown ? NIM_MODIFY : NIM_ADD, &icon) || NoticeShown;
    FLASHWINFO flash{sizeof flash, Hwnd, FLASHW_TRAY | FLASHW_TIMERNOFG, 0, 0};
    FlashWindowEx(&flash);
}

void TWin32FormView::RemoveNotice() {
    if (!NoticeShown)
        return;
    NOTIFYICONDATAW icon = NoticeIcon(Hwnd);
    Shell_NotifyIconW(NIM_DELETE, &icon);
    NoticeShown = false;
}

void TWin32FormView::ProcessEvents() {
    MSG message;
    // Empties the thread's queue without waiting for more. Handlers run inside this call, so the
    // form can be entered again before it returns.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // PeekMessageW has taken WM_QUIT off the queue; posting it again keeps the request to
            // quit for the next loop that reads messages.
            PostQuitMessage(int(message.wParam));
            return;
        }
        if (!TakesDialogMessage(&message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

void TWin32FormView::WakeFromAnyThread() {
    // The handle is read once, so the test and the post use the same value. Posting does not make
    // the calling thread wait, and with no target the wake is dropped.
    if (HWND target = WakeTarget.load())
        PostMessageW(target, FormMessagesPosted, 0, 0);
}

// Posted, so the caller finishes before CloseQuery is asked.
void TWin32FormView::Close() { PostMessageW(Hwnd, WM_CLOSE, 0, 0); }
