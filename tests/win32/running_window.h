// plivanto.exe started over a virtual recorder, and its window driven from outside by window
// messages, as a user's clicks and typing reach it.
#pragma once
#include "app/win32/control_ids.h"

#include <windows.h>

#include <string>
#include <vector>

class TRunningWindow {
  public:
    // Starts the program with PLIVANTO_VIRTUAL_DRIVE set to `drive` and waits (bounded) for
    // its window.
    explicit TRunningWindow(const std::wstring &drive);
    // Closes the window if it is still open; ends the program if it does not end.
    ~TRunningWindow();
    TRunningWindow(const TRunningWindow &) = delete;
    TRunningWindow &operator=(const TRunningWindow &) = delete;

    HWND Window() const { return Form; }
    HWND Control(TControl control) const { return GetDlgItem(Form, ControlIdOf(control)); }
    std::wstring Text(TControl control) const;
    void Type(TControl control, const std::wstring &text) const;
    void Click(TControl control) const;
    // Opens a drop-down list (its items are filled then), picks an item and closes it.
    void Choose(TControl list, int index) const;
    int ItemCount(TControl list) const;
    int BarPosition() const;
    int BarMax() const;
    std::vector<std::wstring> MemoLines() const;
    // The memo as one text, for a failure's message.
    std::string Memo() const;
    // Polls (bounded) until the memo has the line; calls `each` at every poll.
    bool WaitForMemoLine(const std::wstring &line, int seconds,
                         void (*each)(TRunningWindow &, void *) = nullptr, void *data = nullptr);
    // The user closes the window; the program's exit code once it has ended (bounded), else
    // STILL_ACTIVE.
    DWORD CloseAndWait();

  private:
    PROCESS_INFORMATION Process{};
    HWND Form = nullptr;
};
