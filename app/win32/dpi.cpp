// The Win32 view: the per-monitor DPI calls, looked up at run time so that the program still
// starts where they are missing.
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

SIZE WindowSizeFor(SIZE client, DWORD style, DWORD exStyle, UINT dpi) {
    using Call = BOOL(WINAPI *)(RECT *, DWORD, BOOL, DWORD, UINT);
    static const Call forDpi = User32Call<Call>("AdjustWindowRectExForDpi");
    RECT rect{0, 0, client.cx, client.cy};
    if (!forDpi || !forDpi(&rect, style, FALSE, exStyle, dpi))
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    return {rect.right - rect.left, rect.bottom - rect.top};
}
