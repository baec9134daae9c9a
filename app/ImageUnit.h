// ImageUnit: TImageForm, the main window over one burner component.
#pragma once
#include "component/qrxZavBPro.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class TClickLabel;
class TDropDownComboBox;
class QComboBox;

// The labels of the state codes, as the status field shows them.
extern const std::array<const char *, StateCount> StateLabels;

class TImageForm : public QWidget {
  public:
    // Builds the controls and runs FormCreate.
    explicit TImageForm(QWidget *parent = nullptr);
    ~TImageForm() override;

    // The controls, named as their object names.
    QLabel *LogoImage;
    QGroupBox *ImageGroupBox;
    QLineEdit *ImageEdit;
    QToolButton *ImageSpeedButton;
    QPushButton *BurnButton;
    QPushButton *AbortButton;
    QGroupBox *DriverGroupBox;
    QComboBox *DriverComboBox;
    QPushButton *EjectButton;
    QPushButton *VerifyButton;
    QPushButton *QuickEraseButton;
    QPushButton *FullEraseButton;
    QGroupBox *SpeedGroupBox;
    TDropDownComboBox *SpeedComboBox;
    QGroupBox *OptionsGroupBox;
    QCheckBox *TestWriteCheckBox;
    QCheckBox *FinalizeDiscCheckBox;
    QCheckBox *UDFBridgeCheckBox;
    QCheckBox *JolietFSCheckBox;
    QCheckBox *UnderrunProtectionCheckBox;
    QCheckBox *ImportSessionCheckBox;
    QLineEdit *ImportSessionEdit;
    QLineEdit *VolumeIDEdit;
    QCheckBox *VolumeIDCheckBox;
    QCheckBox *CacheSizeCheckBox;
    QLineEdit *CacheSizeEdit;
    QLabel *MBLabel;
    QCheckBox *BootImageCheckBox;
    QLineEdit *BootImageEdit;
    QToolButton *BootImageSpeedButton;
    QGroupBox *ProgressGroupBox;
    QLabel *ProgressLabel;
    QProgressBar *ProgressBar;
    QLabel *StatusLabel;
    QLineEdit *StatusEdit1;
    QLineEdit *StatusEdit2;
    QPlainTextEdit *MessageMemo;
    TClickLabel *WebLabel;
    QFileDialog *OpenDialog;
    QFileDialog *OpenDialog1;
    QTimer *WriteTimer;
    QTimer *EraseTimer;

    TZavBurnerPro &Component() { return *Burner; }

    // Asked when the window is closed while a burn or an erase runs; True closes all the same.
    // A dialog unless replaced (the tests answer it themselves).
    std::function<bool(const QString &question)> AskToClose;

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

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // While a burn or an erase runs the window asks first; to close anyway aborts the burn
    // (an erase cannot be stopped) and closes once the job has ended.
    void closeEvent(QCloseEvent *event) override;
    // A local folder or file dropped anywhere on the window goes into the image field.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

  private:
    // The job this window started and whose end it has not handled yet.
    enum class TWindowJob { None, Burn, Erase, Verify };

    void CreateControls();
    void ConnectHandlers();
    void AddMessage(const QString &line);
    void StartErase(bool quick, const QString &message);
    // A folder in the image field: a data disc of its contents.
    void BurnFolder(const QString &folder);
    // Why the folder's data disc cannot be made with the options shown; empty when it was.
    QString PrepareDataDisc(const QString &folder);
    void BurnRefused(const QString &what, const QString &error);
    void BurnStarted(const QString &line);
    // Verify with the folder just burned in the field reads the data disc back; False for
    // any other field.
    bool VerifyBurnedFolder(const QString &field);
    // The session Import Session names (0, the last, for anything that is none); -1 when the
    // box is unchecked.
    int ChosenSession() const;
    void OptionBoxClick(QCheckBox *box, QLineEdit *edit, void (TImageForm::*apply)(),
                        const std::function<void()> &reset);
    // Colours an option edit as an input (clWindow) or as inactive (clBtnFace).
    void PaintOptionEdit(QLineEdit *edit, bool asInput);
    void PaintOptionEdits();
    void ShowAmount(const QString &text);
    // After a job's end: the window closes if it was asked to while the job ran.
    void CloseIfAsked();

    std::unique_ptr<TZavBurnerPro> Burner;
    TWindowJob Job = TWindowJob::None;
    int SelectedDrive = -1; // the list's entry the component has selected
    bool TestWriteJob = false;
    bool CloseWhenJobEnds = false;
    QString BurnedFolder; // canonical; empty unless the last burn started was of a folder
};
