// The Win32 view: a window's DPI where the system knows one per monitor (Windows 10 1607 and
// later), the screen's elsewhere.
#pragma once
#include <windows.h>

UINT WindowDpi(HWND window);
