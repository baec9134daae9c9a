// The Win32 view: the window, its controls made from the layout table, and their places and
// font at the window's DPI.
#include "control_ids.h"
#include "dpi.h"
#include "no_focus.h"
#include "wide_text.h"
#include "win32_form_view.h"

#include <commctrl.h>
#include <shellapi.h>

namespace {
// Builds the main window from the layout table and keeps it in proportion to the monitor's DPI.
// The constructor registers the class, makes the window, reads its DPI, makes the font, loads the
// logo, creates the controls and then lays them out. Table positions are in 96-dpi pixels relative
// to a parent entry; PlaceOnWindow turns them into scaled window positions. A DPI change makes a
// new font and runs Layout again over the same windows. The logo has no window of its own and is
// drawn when the main window paints.
constexpr DWORD WindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr int LogoWidth = 325, LogoHeight = 64;
// A drop-down list's window also holds its opened list.
constexpr int ListDropHeight = 200;

// What CreateWindowExW needs for one kind of control; a null Class means that no window is made.
struct TWindowKind {
    const wchar_t *Class;
    DWORD Style;
    DWORD ExStyle;
};

TWindowKind KindOf(const TControlPlace &place) {
    // Without WS_TABSTOP the Tab key passes over speed buttons, which are not meant to take the
    // focus.
    const DWORD focus = place.Kind == TControlKind::SpeedButton ? 0 : WS_TABSTOP;
    switch (place.Kind) {
    // WS_CLIPSIBLINGS keeps the box from painting over the controls that lie above it.
    case TControlKind::GroupBox: return {L"BUTTON", BS_GROUPBOX | WS_CLIPSIBLINGS, 0};
    case TControlKind::SpeedButton:
    case TControlKind::Button: return {L"BUTTON", BS_PUSHBUTTON | focus, 0};
    case TControlKind::CheckBox: return {L"BUTTON", BS_AUTOCHECKBOX | focus, 0};
    case TControlKind::Edit:
        return {L"EDIT",
                ES_AUTOHSCROLL | (place.ReadOnly ? ES_READONLY : 0u) |
                    (place.Centred ? ES_CENTER : 0u) | focus,
                WS_EX_CLIENTEDGE};
    case TControlKind::Memo:
        return {L"EDIT",
                ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | focus,
                WS_EX_CLIENTEDGE};
    case TControlKind::DropDownList: return {L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | focus, 0};
    case TControlKind::Label: {
        // The labels in front of the progress fields end where their field starts.
        const bool right = place.Id == TControl::ProgressLabel || place.Id == TControl::StatusLabel;
        const bool link = place.Id == TControl::WebLabel;
        // A static control reports clicks only with SS_NOTIFY. SS_NOPREFIX shows an ampersand as
        // it is, not as an underline.
        return {L"STATIC", SS_NOPREFIX | (right ? SS_RIGHT : SS_LEFT) | (link ? SS_NOTIFY : 0u), 0};
    }
    case TControlKind::ProgressBar: return {PROGRESS_CLASSW, 0, 0};
    case TControlKind::Image: break;
    }
    return {nullptr, 0, 0};
}

void RegisterFormClass(HINSTANCE instance, WNDPROC proc) {
    WNDCLASSEXW known{};
    known.cbSize = sizeof(known);
    // A class stays registered for the whole process, so a second view finds it and uses it again.
    if (GetClassInfoExW(instance, FormWindowClass, &known))
        return;
    WNDCLASSEXW form{};
    form.cbSize = sizeof(form);
    form.lpfnWndProc = proc;
    form.hInstance = instance;
    form.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    form.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON),
                                                 GetSystemMetrics(SM_CYSMICON), 0));
    form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A class brush given as a system colour takes the colour's number plus one, so that number 0
    // is not mistaken for no brush.
    form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form.lpszClassName = FormWindowClass;
    RegisterClassExW(&form);
}

// The logo as a premultiplied BGRA bitmap, from the raw BGRA pixels in the resources.
HBITMAP LoadLogo(HINSTANCE instance) {
    HRSRC found = FindResourceW(instance, L"LOGO", MAKEINTRESOURCEW(10)); // RT_RCDATA
    const size_t bytes = size_t(LogoWidth) * LogoHeight * 4;
    // The resource must hold exactly 325 * 64 * 4 = 83200 bytes, so the loop below cannot read
    // beyond it.
    if (!found || SizeofResource(instance, found) != bytes)
        return nullptr;
    const auto *pixels =
        static_cast<const unsigned char *>(LockResource(LoadResource(instance, found)));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = LogoWidth;
    // A negative height stores the top row first, the order in which the loop copies the pixels.
    info.bmiHeader.biHeight = -LogoHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP logo = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!logo || !pixels)
        return logo;
    auto *out = static_cast<unsigned char *>(bits);
    // AlphaBlend expects colours already multiplied by their alpha: 200 at alpha 128 becomes 200 *
    // 128 / 255 = 100. Rows of 32-bit pixels have no padding, so one loop covers the whole
    // picture.
    for (size_t i = 0; i < bytes; i += 4) {
        const unsigned alpha = pixels[i + 3];
        for (size_t c = 0; c < 3; ++c)
            out[i + c] = static_cast<unsigned char>(pixels[i + c] * alpha / 255);
        out[i + 3] = static_cast<unsigned char>(alpha);
    }
    return logo;
}
} // namespace

// The order matters: the DPI can be read once the window exists, the font is scaled by it, and
// Layout needs both the font and the controls.
TWin32FormView::TWin32FormView(HINSTANCE instance) : Instance(instance) {
    RegisterFormClass(instance, WindowProc);
    for (const TControlPlace &place : FormLayout)
        Colours[size_t(place.Id)] = place.Grey ? TEditColour::clBtnFace : TEditColour::clWindow;
    // The result is not needed, since WindowProc stores the handle in Hwnd during the call. The
    // size is provisional; Layout sets the scaled one.
    CreateWindowExW(0, FormWindowClass, FormWindowTitle, WindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    ClientWidth, ClientHeight, nullptr, nullptr, instance, this);
    CurrentDpi = WindowDpi(Hwnd);
    MakeFont();
    Logo = LoadLogo(instance);
    CreateControls();
    Layout();
    DragAcceptFiles(Hwnd, TRUE);
    // Last, so that a job thread's wake finds a finished window.
    WakeTarget = Hwnd;
}

TWin32FormView::~TWin32FormView() {
    WakeTarget = nullptr;
    // Closing by the user has already destroyed the window, but Hwnd keeps the old value.
    if (IsWindow(Hwnd))
        DestroyWindow(Hwnd);
    if (Tooltip)
        DestroyWindow(Tooltip);
    // The font and the logo go after the windows that show them.
    DeleteObject(ControlFont);
    if (Logo)
        DeleteObject(Logo);
}

void TWin32FormView::Show(int how) {
    ShowWindow(Hwnd, how);
    // Paints at once instead of waiting for the message loop.
    UpdateWindow(Hwnd);
}

// Z order is the Tab key's order: the controls that take focus first, in the table's tab
// order, then the others, then the group boxes beneath everything (inner ones above outer).
void TWin32FormView::CreateControls() {
    for (TControl control : TabOrder())
        CreateControl(PlaceOf(control));
    // An entry that already has a window was made in the first pass and is skipped.
    for (const TControlPlace &place : FormLayout)
        if (!Controls[size_t(place.Id)] && place.Kind != TControlKind::GroupBox)
            CreateControl(place);
    // The table is walked backwards, so a box listed after the one around it is made first.
    for (auto at = FormLayout.rbegin(); at != FormLayout.rend(); ++at)
        if (at->Kind == TControlKind::GroupBox)
            CreateControl(*at);
    Tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Hwnd,
                              nullptr, Instance, nullptr);
}

void TWin32FormView::CreateControl(const TControlPlace &place) {
    const TWindowKind kind = KindOf(place);
    if (!kind.Class)
        return;
    const std::wstring caption = WideText(place.Caption);
    // Made with no size; Layout gives the place. Every control is a direct child of the main
    // window, even one the table puts inside a group box.
    HWND child = CreateWindowExW(
        kind.ExStyle, kind.Class, caption.c_str(), WS_CHILD | WS_VISIBLE | kind.Style, 0, 0, 0, 0,
        Hwnd, reinterpret_cast<HMENU>(INT_PTR(ControlIdOf(place.Id))), Instance, nullptr);
    Controls[size_t(place.Id)] = child;
    EnableWindow(child, place.Enabled);
    if (place.Kind == TControlKind::CheckBox)
        SendMessageW(child, BM_SETCHECK, place.Checked ? BST_CHECKED : BST_UNCHECKED, 0);
    // A MaxLength of 0 leaves the edit's own limit in force.
    if (place.MaxLength > 0)
        SendMessageW(child, EM_LIMITTEXT, WPARAM(place.MaxLength), 0);
    if (place.Kind == TControlKind::Memo)
        SendMessageW(child, EM_LIMITTEXT, 0, 0); // no 32 K limit on the messages
    if (place.Kind == TControlKind::SpeedButton)
        TakeNoFocus(child);
    if (place.Kind == TControlKind::Memo)
        LetTabLeave(child);
}

RECT TWin32FormView::PlaceOnWindow(const TControlPlace &place) const {
    int left = place.Left, top = place.Top;
    // Adds the offsets of the parents up to the window: a control at 10 in a box at 20 lies at 30,
    // which is 45 at 144 dpi.
    for (const TControlPlace *at = &place; !OnWindow(*at);) {
        at = &PlaceOf(at->Parent);
        left += at->Left;
        top += at->Top;
    }
    // The edges are scaled, not the width, so neighbours still meet after rounding. At 120 dpi,
    // left 7 and width 10 give edges 9 and 21, and a control starting at 17 starts at 21 too.
    return {Scaled(left), Scaled(top), Scaled(left + place.Width), Scaled(top + place.Height)};
}

void TWin32FormView::Layout() {
    // The frame as the window has it now, at its DPI as the system draws it for this process.
    RECT window, client;
    GetWindowRect(Hwnd, &window);
    GetClientRect(Hwnd, &client);
    // Window size minus client size is the frame: 331 outside and 325 inside leave 6 to add to the
    // scaled client width. The client rectangle starts at 0, so its right edge is its width.
    SetWindowPos(Hwnd, nullptr, 0, 0,
                 Scaled(ClientWidth) + (window.right - window.left) - client.right,
                 Scaled(ClientHeight) + (window.bottom - window.top) - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (const TControlPlace &place : FormLayout) {
        HWND child = Controls[size_t(place.Id)];
        if (!child)
            continue;
        const RECT at = PlaceOnWindow(place);
        const int extra = place.Kind == TControlKind::DropDownList ? Scaled(ListDropHeight) : 0;
        SendMessageW(child, WM_SETFONT, WPARAM(ControlFont), FALSE);
        MoveWindow(child, at.left, at.top, at.right - at.left, at.bottom - at.top + extra, TRUE);
        if (place.Kind == TControlKind::DropDownList) // the closed list keeps its table height
            SendMessageW(child, CB_SETITEMHEIGHT, WPARAM(-1), Scaled(place.Height - 6));
    }
    if (Tooltip)
        SendMessageW(Tooltip, WM_SETFONT, WPARAM(ControlFont), FALSE);
    // The logo belongs to the window's own surface, so the window must be repainted as well as the
    // controls.
    InvalidateRect(Hwnd, nullptr, TRUE);
}

// Tahoma 10 pixels high at 96 dpi: every caption fits its control (the check boxes' after
// their 13-pixel box); scaled with the window.
void TWin32FormView::MakeFont() {
    // A negative height asks for the height of the characters, without the cell's internal
    // leading; at 144 dpi it is -15.
    HFONT font = CreateFontW(-Scaled(10), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, L"Tahoma");
    // Existing controls hold the old font until Layout sends them the new one, so a call to Layout
    // must follow.
    if (ControlFont)
        DeleteObject(ControlFont);
    ControlFont = font;
}

void TWin32FormView::DpiChanged(UINT dpi, const RECT &suggested) {
    // Set first, because Scaled reads it for both the font and the layout.
    CurrentDpi = dpi;
    MakeFont();
    // Only the suggested position is used; Layout works out the size from the table.
    SetWindowPos(Hwnd, nullptr, suggested.left, suggested.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
}

void TWin32FormView::PaintLogo(HDC dc) {
    if (!Logo)
        return;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, Logo);
    const RECT at = PlaceOnWindow(PlaceOf(TControl::LogoImage));
    // 255 adds no overall transparency, so each pixel's own alpha decides.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    SetStretchBltMode(dc, HALFTONE);
    AlphaBlend(dc, at.left, at.top, at.right - at.left, at.bottom - at.top, source, 0, 0, LogoWidth,
               LogoHeight, blend);
    // The logo must be out of the context before that is deleted, and it is needed again for the
    // next paint.
    SelectObject(source, old);
    DeleteDC(source);
}

bool TWin32FormView::TakesDialogMessage(MSG *message) {
    // Once the window has been closed, messages are no longer offered to it and take the ordinary
    // path.
    return IsWindow(Hwnd) && IsDialogMessageW(Hwnd, message);
}
