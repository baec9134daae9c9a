// The Win32 view: a window's DPI where the system knows one per monitor (Windows 10 1607 and
// later), the screen's elsewhere.
#pragma once
#include <windows.h>

UINT WindowDpi(HWND window);
// The window size whose client area is `client` at that DPI.
SIZE WindowSizeFor(SIZE client, DWORD style, DWORD exStyle, UINT dpi);
