// A view of the window without a toolkit: every control's state in a table, set by the form's
// logic and read by the tests; the helpers act as a user would (a disabled control, or one in
// a disabled group box, ignores the user). Timers, dialogs, questions, documents, closing and
// wakeups are recorded; the dialogs and questions are answered from queues.
#pragma once
#include "app/form/ImageUnit.h"
#include "app/form/form_layout.h"

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct TFakeControl {
    std::string Text;
    bool Checked = false;
    bool Enabled = true;
    TEditColour Colour = TEditColour::clWindow;
    std::vector<std::string> Items;
    int ItemIndex = -1;
    bool ShownFromStart = false;
};

class TFakeFormView : public IFormView {
  public:
    TFakeFormView();

    // The form whose entry points the user's acts and the wakeups reach.
    void Attach(TImageForm *form) { Form = form; }

    TFakeControl &State(TControl control) { return Controls[size_t(control)]; }
    const TFakeControl &State(TControl control) const { return Controls[size_t(control)]; }
    // Enabled and inside enabled group boxes: what the user can reach.
    bool Reachable(TControl control) const;

    // As a user: each returns False when the control ignored the act.
    bool Click(TControl control);
    bool Choose(TControl list, int index);
    bool DropDown(TControl list);
    bool Type(TControl edit, const std::string &text);
    bool Leave(TControl edit);
    bool TypeAndLeave(TControl edit, const std::string &text) {
        return Type(edit, text) && Leave(edit);
    }
    // A path dragged onto the window: True when it was taken.
    bool Drop(const std::string &path);
    // The window's close box: True when the window closed.
    bool CloseWindow();

    // Runs what the window's thread would: the posted messages and the running timers' ticks,
    // until done() holds or the bound has passed.
    bool WaitFor(const std::function<bool()> &done, int ms = 60000);
    // Runs the posted messages and one tick of each running timer.
    void RunEvents();

    // Answers for the file dialogs (empty: cancelled) and the questions; what was asked.
    std::deque<std::string> FileAnswers;
    std::vector<std::pair<TFileDialog, std::string>> FilesAsked;
    std::deque<bool> YesNoAnswers;
    std::vector<std::string> Questions;
    std::vector<std::string> Documents;
    int CloseCalls = 0;
    bool Closed = false;
    int ProcessEventsCalls = 0;
    std::atomic<int> Wakeups{0};
    std::vector<std::string> Memo;
    int BarMaximum = 100;
    int BarValue = 0;
    std::array<bool, 2> Timers{};

    std::string Text(TControl control) const override { return State(control).Text; }
    void SetText(TControl control, const std::string &text) override;
    void ShowFromStart(TControl control) override { State(control).ShownFromStart = true; }
    bool Checked(TControl control) const override { return State(control).Checked; }
    void SetChecked(TControl control, bool checked) override { State(control).Checked = checked; }
    bool Enabled(TControl control) const override { return State(control).Enabled; }
    void SetEnabled(TControl control, bool enabled) override { State(control).Enabled = enabled; }
    void SetColour(TControl control, TEditColour colour) override {
        State(control).Colour = colour;
    }
    void ClearItems(TControl list) override;
    void AddItem(TControl list, const std::string &text) override {
        State(list).Items.push_back(text);
    }
    int ItemCount(TControl list) const override { return int(State(list).Items.size()); }
    std::string ItemText(TControl list, int index) const override;
    int ItemIndex(TControl list) const override { return State(list).ItemIndex; }
    void SetItemIndex(TControl list, int index) override;
    void SetBarMax(int max) override { BarMaximum = max; }
    int BarMax() const override { return BarMaximum; }
    void SetBarPosition(int position) override { BarValue = position; }
    int BarPosition() const override { return BarValue; }
    void AddMemoLine(const std::string &line) override { Memo.push_back(line); }
    void ClearMemo() override { Memo.clear(); }
    std::vector<std::string> MemoLines() const override { return Memo; }
    void StartTimer(TFormTimer timer) override { Timers[size_t(timer)] = true; }
    void StopTimer(TFormTimer timer) override { Timers[size_t(timer)] = false; }
    bool TimerRunning(TFormTimer timer) const override { return Timers[size_t(timer)]; }
    std::string ChooseFile(TFileDialog dialog, const std::string &start) override;
    bool AskYesNo(const std::string &question) override;
    void OpenDocument(const std::string &path) override { Documents.push_back(path); }
    void ProcessEvents() override;
    void WakeFromAnyThread() override { Wakeups.fetch_add(1); }
    void Close() override;

  private:
    void RunPostedMessages();

    std::array<TFakeControl, ControlCount> Controls;
    TImageForm *Form = nullptr;
    int Handled = 0; // wakeups already answered
};
