// The program plivanto.exe: the main window over the burner component, as a native Win32
// window.
#include "app/form/ImageUnit.h"
#include "wide_text.h"
#include "win32_form_view.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>

namespace {
// The file or folder to start with (a file manager's "open with"): the first argument that is
// no option, or the one after "--".
std::string StartPath() {
    int count = 0;
    LPWSTR *arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::string path;
    for (int i = 1; arguments && i < count && path.empty(); ++i) {
        const std::wstring argument = arguments[i];
        if (argument == L"--") {
            if (i + 1 < count)
                path = Utf8Text(arguments[i + 1]);
            break;
        }
        if (!argument.starts_with(L'-'))
            path = Utf8Text(argument);
    }
    LocalFree(arguments);
    return path;
}
} // namespace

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
        form.StartWith(StartPath());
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
