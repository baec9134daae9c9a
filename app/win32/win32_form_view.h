// The Win32 view of the main window: the layout table's controls as child windows of one
// fixed-size top-level window, scaled to its monitor's DPI, reporting what the user does to
// the form's logic.
#pragma once
#include "app/form/form_layout.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <string>

class TImageForm;

class TWin32FormView final : public IFormView {
  public:
    // Makes the window (hidden) and its controls in their layout state.
    explicit TWin32FormView(HINSTANCE instance);
    ~TWin32FormView() override;
    TWin32FormView(const TWin32FormView &) = delete;
    TWin32FormView &operator=(const TWin32FormView &) = delete;

    // Where the user's actions go; nullptr (the start) drops them.
    void Attach(TImageForm *form) { Form = form; }
    void Show(int how);
    HWND Window() const { return Hwnd; }
    HWND ControlWindow(TControl control) const { return Controls[size_t(control)]; }
    // A message for the window's keyboard interface (Tab between the controls); True when
    // it was taken.
    bool TakesDialogMessage(MSG *message);
    // The font the controls show their texts in.
    HFONT Font() const { return ControlFont; }
    UINT Dpi() const { return CurrentDpi; }

    std::string Text(TControl control) const override;
    void SetText(TControl control, const std::string &text) override;
    void ShowFromStart(TControl control) override;
    bool Checked(TControl control) const override;
    void SetChecked(TControl control, bool checked) override;
    bool Enabled(TControl control) const override;
    void SetEnabled(TControl control, bool enabled) override;
    void SetColour(TControl control, TEditColour colour) override;
    void ClearItems(TControl list) override;
    void AddItem(TControl list, const std::string &text) override;
    int ItemCount(TControl list) const override;
    std::string ItemText(TControl list, int index) const override;
    int ItemIndex(TControl list) const override;
    void SetItemIndex(TControl list, int index) override;
    void SetBarMax(int max) override;
    int BarMax() const override;
    void SetBarPosition(int position) override;
    int BarPosition() const override;
    void AddMemoLine(const std::string &line) override;
    void ClearMemo() override;
    std::vector<std::string> MemoLines() const override;
    void StartTimer(TFormTimer timer) override;
    void StopTimer(TFormTimer timer) override;
    bool TimerRunning(TFormTimer timer) const override;
    std::string ChooseFile(TFileDialog dialog, const std::string &start) override;
    bool AskYesNo(const std::string &question) override;
    void OpenDocument(const std::string &path) override;
    bool IsActive() const override;
    // A balloon of the window's icon in the taskbar's notification area, and the taskbar
    // button flashing until the window is brought forward.
    void Notify(const std::string &summary, const std::string &body) override;
    void ProcessEvents() override;
    void WakeFromAnyThread() override;
    void Close() override;

  private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void CreateControl(const TControlPlace &place);
    // Places the window's client area and every control for CurrentDpi, in CurrentFont.
    void Layout();
    void MakeFont();
    int Scaled(int pixels) const { return MulDiv(pixels, int(CurrentDpi), 96); }
    RECT PlaceOnWindow(const TControlPlace &place) const;
    bool ControlOf(HWND child, TControl *control) const;
    void Command(TControl control, UINT code);
    void EditLostFocus(TControl edit);
    LRESULT ControlColour(HDC dc, HWND child);
    void Dropped(HDROP drop);
    void DpiChanged(UINT dpi, const RECT &suggested);
    void PaintLogo(HDC dc);
    void RemoveNotice();

    HINSTANCE Instance;
    HWND Hwnd = nullptr;
    std::atomic<HWND> WakeTarget{nullptr}; // read by job threads
    HWND Tooltip = nullptr;
    HWND LastFocus = nullptr;
    bool NoticeShown = false;
    std::array<HWND, ControlCount> Controls{};
    std::array<TEditColour, ControlCount> Colours{};
    std::array<bool, ControlCount> HasTip{};
    std::array<bool, 2> Timers{};
    TImageForm *Form = nullptr;
    HFONT ControlFont = nullptr;
    UINT CurrentDpi = 96;
    HBITMAP Logo = nullptr; // premultiplied BGRA, for AlphaBlend
};
