// The main window on Qt 6 Widgets: the controls of the layout table as widgets, the form's
// logic (TImageForm) over them, and the user's events passed to the logic's entry points.
#pragma once
#include "app/form/ImageUnit.h"
#include "app/form/form_layout.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QFileDialog;
class QTimer;

class TImageFormView : public QWidget, public IFormView {
  public:
    // Builds the controls, then the logic (which runs its start-up over them).
    explicit TImageFormView(QWidget *parent = nullptr);
    ~TImageFormView() override;

    TImageForm &Form() { return *Logic; }
    QWidget *Control(TControl control) const { return Controls[size_t(control)]; }
    template <class T> T *ControlAs(TControl control) const {
        return qobject_cast<T *>(Control(control));
    }
    QTimer *Timer(TFormTimer timer) const { return Timers[size_t(timer)]; }
    QFileDialog *Dialog(TFileDialog dialog) const { return Dialogs[size_t(dialog)]; }

    // The question with Yes and No; a message box unless replaced (the tests answer it).
    std::function<bool(const QString &question)> AskYesNoDialog;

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
    void ProcessEvents() override;
    void WakeFromAnyThread() override;
    void Close() override;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // A local folder or file dropped anywhere on the window goes into the image field.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

  private:
    void CreateControls();
    QWidget *CreateControl(const TControlPlace &place, QWidget *parent);
    void CreateTimersAndDialogs();
    void ConnectEvents();

    std::array<QWidget *, ControlCount> Controls{};
    std::array<QTimer *, 2> Timers{};
    std::array<QFileDialog *, 2> Dialogs{};
    std::unique_ptr<TImageForm> Logic;
};
