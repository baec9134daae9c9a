// The Win32 view: the per-monitor DPI call, looked up at run time so that the program still
// starts where it is missing.
#include "dpi.h"

namespace {
template <typename F> F User32Call(const char *name) {
    return reinterpret_cast<F>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}
} // namespace

UINT WindowDpi(HWND window) {
    using Call = UINT(WINAPI *)(HWND);
    static const Call forWindow = User32Call<Call>("GetDpiForWindow");
    if (forWindow && window)
        if (const UINT dpi = forWindow(window))
            return dpi;
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? UINT(dpi) : 96;
}
