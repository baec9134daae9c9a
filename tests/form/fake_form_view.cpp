// A view of the window without a toolkit, for the form's tests.
#include "fake_form_view.h"

#include <chrono>
#include <thread>

// Holds the window's state in a plain table and turns a test's acts into calls on the attached
// form. Click and Choose check that the control can be reached, change its state and then call the
// form, so that the handler reads the new value. Wakeups are only counted by the posting thread;
// the thread that pumps events answers them in RunPostedMessages, so the form's handler runs
// there. Attach has to come before an act that calls the form.
TFakeFormView::TFakeFormView() {
    for (const TControlPlace &place : FormLayout) {
        TFakeControl &control = State(place.Id);
        control.Text = place.Caption;
        control.Checked = place.Checked;
        control.Enabled = place.Enabled;
        control.Colour = place.Grey ? TEditColour::clBtnFace : TEditColour::clWindow;
    }
}

// Climbs from parent to parent; a control that is its own parent is the top and ends the climb, so
// the layout's chains must each end in one.
bool TFakeFormView::Reachable(TControl control) const {
    for (;;) {
        if (!State(control).Enabled)
            return false;
        const TControl parent = PlaceOf(control).Parent;
        if (parent == control)
            return true;
        control = parent;
    }
}

bool TFakeFormView::Click(TControl control) {
    if (!Reachable(control))
        return false;
    if (PlaceOf(control).Kind == TControlKind::CheckBox)
        State(control).Checked = !State(control).Checked;
    Form->Clicked(control);
    return true;
}

bool TFakeFormView::Choose(TControl list, int index) {
    if (!Reachable(list) || index < 0 || index >= ItemCount(list))
        return false;
    State(list).ItemIndex = index;
    Form->Changed(list);
    return true;
}

bool TFakeFormView::DropDown(TControl list) {
    if (!Reachable(list))
        return false;
    Form->DroppingDown(list);
    return true;
}

// Replaces the whole text and tells the form nothing; Leave does that. MaxLength counts bytes and
// 0 sets no limit: with 4, "HOLIDAY" becomes "HOLI".
bool TFakeFormView::Type(TControl edit, const std::string &text) {
    if (!Reachable(edit) || PlaceOf(edit).ReadOnly)
        return false;
    const int most = PlaceOf(edit).MaxLength;
    State(edit).Text = most > 0 && int(text.size()) > most ? text.substr(0, size_t(most)) : text;
    return true;
}

bool TFakeFormView::Leave(TControl edit) {
    if (!Reachable(edit))
        return false;
    Form->Exited(edit);
    return true;
}

bool TFakeFormView::Drop(const std::string &path) {
    if (path.empty() || !Form->AcceptsDrop())
        return false;
    Form->Dropped(path);
    return true;
}

bool TFakeFormView::CloseWindow() {
    if (Form->CloseQuery())
        Closed = true;
    return Closed;
}

void TFakeFormView::SetText(TControl control, const std::string &text) {
    State(control).Text = text;
    State(control).ShownFromStart = false;
}

void TFakeFormView::ClearItems(TControl list) {
    State(list).Items.clear();
    State(list).ItemIndex = -1;
}

std::string TFakeFormView::ItemText(TControl list, int index) const {
    const auto &items = State(list).Items;
    return index >= 0 && size_t(index) < items.size() ? items[size_t(index)] : std::string();
}

void TFakeFormView::SetItemIndex(TControl list, int index) {
    State(list).ItemIndex = index >= 0 && index < ItemCount(list) ? index : -1;
}

std::string TFakeFormView::ChooseFile(TFileDialog dialog, const std::string &start) {
    FilesAsked.emplace_back(dialog, start);
    if (FileAnswers.empty())
        return {};
    std::string answer = FileAnswers.front();
    FileAnswers.pop_front();
    return answer;
}

bool TFakeFormView::AskYesNo(const std::string &question) {
    Questions.push_back(question);
    if (YesNoAnswers.empty())
        return false;
    const bool answer = YesNoAnswers.front();
    YesNoAnswers.pop_front();
    return answer;
}

void TFakeFormView::ProcessEvents() {
    ++ProcessEventsCalls;
    RunPostedMessages();
}

void TFakeFormView::Close() {
    ++CloseCalls;
    CloseWindow();
}

void TFakeFormView::RunPostedMessages() {
    if (!Form)
        return;
    // Read once: a wakeup that arrives during MessagesPosted leaves the count above Handled and
    // gets a later call. Several become one: a count of 5 against 2 handled makes a single call.
    const int posted = Wakeups.load();
    if (posted == Handled)
        return;
    // Set before the call, so that ProcessEvents from inside the handler does not answer the same
    // wakeups again.
    Handled = posted;
    Form->MessagesPosted();
}

void TFakeFormView::RunEvents() {
    RunPostedMessages();
    // Looked at afresh for each timer, since the messages or an earlier tick may have closed the
    // window or stopped it.
    for (TFormTimer timer : {TFormTimer::WriteTimer, TFormTimer::EraseTimer})
        if (!Closed && TimerRunning(timer))
            Form->TimerTick(timer);
}

bool TFakeFormView::WaitFor(const std::function<bool()> &done, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        RunEvents();
        // Asked before the clock, so done() gets its chance after a round of events even with a
        // bound of 0.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
