// Ctrl-C and Ctrl-Break on Windows, through the console's control handler. The system calls
// the handler on a thread of its own, so it may take the same steps as a signal handler.
#include "interrupt.h"
#include "interrupt_handler.h"

#include <windows.h>

namespace {
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE; // closing the console or logging off ends the program as usual
    OnInterrupt();
    return TRUE;
}
} // namespace

void WriteFromHandler(std::string_view text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), DWORD(text.size()), &written, nullptr);
}

// A program started with Ctrl-C ignored (a new process group) still takes it while a job
// runs, as SIGINT is caught on POSIX systems.
void InstallInterruptHandler() {
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void RemoveInterruptHandler() { SetConsoleCtrlHandler(OnConsoleEvent, FALSE); }

// Windows has no SIGPIPE: a write to a closed pipe fails and the stream notes it.
void IgnoreBrokenPipes() {}

// Windows has no SIGXFSZ: a write past a limit fails with an error of its own.
void IgnoreFileSizeSignal() {}
