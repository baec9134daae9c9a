// The program plivanto.exe: the main window over the burner component, as a native Win32
// window.
#include "app/form/ImageUnit.h"
#include "win32_form_view.h"

#include <commctrl.h>
#include <objbase.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    const INITCOMMONCONTROLSEX controls{
        sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    // The shell's open verb may start COM objects on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    int exitCode = 0;
    {
        TWin32FormView view(instance);
        TImageForm form(view);
        view.Attach(&form);
        view.Show(show);
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0)
            if (!view.TakesDialogMessage(&message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        exitCode = int(message.wParam);
        view.Attach(nullptr);
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return exitCode;
}
