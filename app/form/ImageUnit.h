// ImageUnit: TImageForm, the main window's logic over one burner component. It knows its
// controls only through the view (IFormView); the views call the event entry points below when
// the user acts, and the form runs the handler of the control concerned.
#pragma once
#include "component/qrxZavBPro.h"
#include "form_view.h"

#include <array>
#include <memory>
#include <string>

// The labels of the state codes, as the status field shows them.
extern const std::array<const char *, StateCount> StateLabels;

class TImageForm {
  public:
    // Runs FormCreate over a view whose controls are in their layout state.
    explicit TImageForm(IFormView &view);
    ~TImageForm();
    TImageForm(const TImageForm &) = delete;
    TImageForm &operator=(const TImageForm &) = delete;

    TZavBurnerPro &Component() { return *Burner; }

    // What the user did, as the view reports it.
    void Clicked(TControl control);   // a button, speed button, check box or the web label
    void Changed(TControl list);      // a drop-down list's item chosen by the user
    void DroppingDown(TControl list); // a drop-down list about to open
    void Exited(TControl edit);       // the focus left an edit for another control
    void TimerTick(TFormTimer timer);
    void MessagesPosted(); // the component's messages wait (the window's thread)
    // True when the window may close now; False keeps it open (a job runs, see CloseQuery's
    // question, or it closes itself when the job has ended).
    bool CloseQuery();
    // A local file or folder dragged over the window: whether it may be dropped, and the drop.
    bool AcceptsDrop() const;
    void Dropped(const std::string &path);

    // Start-up and the drive list.
    void FormCreate();
    void DriverComboBoxChange();

    // Commands.
    void ImageSpeedButtonClick();
    void BurnButtonClick();
    void AbortButtonClick();
    void EjectButtonClick();
    void VerifyButtonClick();
    void QuickEraseButtonClick();
    void FullEraseButtonClick();
    void SpeedComboBoxDropDown();
    void TestWriteCheckBoxClick();
    void FinalizeDiscCheckBoxClick();
    void UDFBridgeCheckBoxClick();
    void JolietFSCheckBoxClick();
    void UnderrunProtectionCheckBoxClick();
    void ImportSessionCheckBoxClick();
    void VolumeIDCheckBoxClick();
    void CacheSizeCheckBoxClick();
    void BootImageCheckBoxClick();
    void ImportSessionEditExit();
    void VolumeIDEditExit();
    void CacheSizeEditExit();
    void BootImageEditExit();
    void BootImageSpeedButtonClick();
    void WebLabelClick();
    void EnableControls(bool enable);
    void ApplyWriteSpeed();

    // Progress and completion.
    void WriteTimerTimer();
    void EraseTimerTimer();
    void UpdateProgress();
    void BurnerWriteDone(void *sender, uint8_t deviceId, bool writeFailed);
    void BurnerEraseDone(void *sender, uint8_t deviceId, bool eraseFailed);
    void BurnerVerifyDone(void *sender, uint8_t deviceId, int fileId, bool failed);

  private:
    // The job this window started and whose end it has not handled yet.
    enum class TWindowJob { None, Burn, Erase, Verify };
    using THandler = void (TImageForm::*)();

    void AddMessage(const std::string &line);
    void StartErase(bool quick, const std::string &message);
    // A folder in the image field: a data disc of its contents.
    void BurnFolder(const std::string &folder);
    // Why the folder's data disc cannot be made with the options shown; empty when it was.
    std::string PrepareDataDisc(const std::string &folder);
    void BurnRefused(const std::string &what, const std::string &error);
    void BurnStarted(const std::string &line);
    // Verify with the folder just burned in the field reads the data disc back; False for
    // any other field.
    bool VerifyBurnedFolder(const std::string &field);
    // The session Import Session names (0, the last, for anything that is none); -1 when the
    // box is unchecked.
    int ChosenSession() const;
    void OptionBoxClick(TControl box, TControl edit, THandler apply, void (*reset)(TImageForm &));
    // Colours an option edit as an input (clWindow) or as inactive (clBtnFace).
    void PaintOptionEdit(TControl edit, bool asInput);
    void PaintOptionEdits();
    void ShowAmount(const std::string &text);
    // After a job's end: the window closes if it was asked to while the job ran.
    void CloseIfAsked();
    std::string ErrorText();

    IFormView &View;
    std::unique_ptr<TZavBurnerPro> Burner;
    TWindowJob Job = TWindowJob::None;
    int SelectedDrive = -1; // the list's entry the component has selected
    bool TestWriteJob = false;
    bool CloseWhenJobEnds = false;
    std::string BurnedFolder; // canonical; empty unless the last burn started was of a folder
};
