// A Windows console reads escape sequences only once asked to. One that cannot (before
// Windows 10) gets the progress as a log instead, as a file or a pipe does.
#include "terminal.h"

#include <windows.h>

bool StdoutRedrawsLines() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (out == INVALID_HANDLE_VALUE || !GetConsoleMode(out, &mode))
        return false; // a file or a pipe
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != FALSE;
}
