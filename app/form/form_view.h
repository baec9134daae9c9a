// ImageUnit: the window's controls as the form's logic knows them. A view (Qt Widgets, Win32,
// or a test's fake) shows them and reports what the user does to them; the logic never sees a
// toolkit. Texts are UTF-8 on this side; a view converts them to its toolkit's strings.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Every control of the window, in the order of the layout table.
enum class TControl : uint8_t {
    LogoImage,
    ImageGroupBox,
    ImageEdit,
    ImageSpeedButton,
    BurnButton,
    AbortButton,
    DriverGroupBox,
    DriverComboBox,
    EjectButton,
    VerifyButton,
    QuickEraseButton,
    FullEraseButton,
    SpeedGroupBox,
    SpeedComboBox,
    OptionsGroupBox,
    TestWriteCheckBox,
    FinalizeDiscCheckBox,
    UDFBridgeCheckBox,
    JolietFSCheckBox,
    UnderrunProtectionCheckBox,
    ImportSessionCheckBox,
    ImportSessionEdit,
    VolumeIDEdit,
    VolumeIDCheckBox,
    CacheSizeCheckBox,
    CacheSizeEdit,
    MBLabel,
    BootImageCheckBox,
    BootImageEdit,
    BootImageSpeedButton,
    ProgressGroupBox,
    ProgressLabel,
    ProgressBar,
    StatusLabel,
    StatusEdit1,
    StatusEdit2,
    MessageMemo,
    WebLabel,
};
constexpr int ControlCount = int(TControl::WebLabel) + 1;

enum class TFormTimer : uint8_t { WriteTimer, EraseTimer };
enum class TFileDialog : uint8_t { OpenDialog, OpenDialog1 };

// An edit's background: clWindow while it takes input, clBtnFace while it is inactive.
enum class TEditColour : uint8_t { clWindow, clBtnFace };

class IFormView {
  public:
    virtual ~IFormView() = default;

    // Captions, edit texts and labels. Setting a text never runs a handler.
    virtual std::string Text(TControl control) const = 0;
    virtual void SetText(TControl control, const std::string &text) = 0;
    // A field whose text is wider than itself shows the text's start, and the whole text as
    // its hint.
    virtual void ShowFromStart(TControl control) = 0;

    // Check boxes. Setting the state from here never runs the box's handler.
    virtual bool Checked(TControl control) const = 0;
    virtual void SetChecked(TControl control, bool checked) = 0;

    // A control's own enabled state (a group box's children keep theirs).
    virtual bool Enabled(TControl control) const = 0;
    virtual void SetEnabled(TControl control, bool enabled) = 0;
    virtual void SetColour(TControl control, TEditColour colour) = 0;

    // Drop-down lists. Choosing an item from here never runs the list's handler.
    virtual void ClearItems(TControl list) = 0;
    virtual void AddItem(TControl list, const std::string &text) = 0;
    virtual int ItemCount(TControl list) const = 0;
    virtual std::string ItemText(TControl list, int index) const = 0;
    virtual int ItemIndex(TControl list) const = 0; // -1: none chosen
    virtual void SetItemIndex(TControl list, int index) = 0;

    // The progress bar: a range from 0 to max, and a position in it.
    virtual void SetBarMax(int max) = 0;
    virtual int BarMax() const = 0;
    virtual void SetBarPosition(int position) = 0;
    virtual int BarPosition() const = 0;

    // The read-only memo.
    virtual void AddMemoLine(const std::string &line) = 0;
    virtual void ClearMemo() = 0;
    virtual std::vector<std::string> MemoLines() const = 0;

    // Timers: a started timer calls TImageForm::TimerTick on the window's thread at its
    // interval (the layout table's) until it is stopped.
    virtual void StartTimer(TFormTimer timer) = 0;
    virtual void StopTimer(TFormTimer timer) = 0;
    virtual bool TimerRunning(TFormTimer timer) const = 0;

    // The file-open dialog, opened in the folder of `start` with `start` chosen when it names
    // one; the chosen file in the system's form, or empty when the user cancelled.
    virtual std::string ChooseFile(TFileDialog dialog, const std::string &start) = 0;
    // A question with Yes and No, No the default; True for Yes.
    virtual bool AskYesNo(const std::string &question) = 0;
    // Opens a local file with the desktop's program for it.
    virtual void OpenDocument(const std::string &path) = 0;
    // Whether the window is the one the user works in (it has the keyboard focus).
    virtual bool IsActive() const = 0;
    // A notice on the desktop, outside the window; nothing where the desktop has no service
    // for it.
    virtual void Notify(const std::string &summary, const std::string &body) = 0;

    // Lets waiting window events through (a repaint of what just changed among them).
    virtual void ProcessEvents() = 0;
    // Callable from any thread: asks the window's thread to run TImageForm::MessagesPosted.
    virtual void WakeFromAnyThread() = 0;
    // Closes the window as if the user had (TImageForm::CloseQuery is asked again).
    virtual void Close() = 0;
};
