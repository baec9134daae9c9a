// ImageUnit: the progress display and the handlers of the component's completion events.
#include "ImageUnit.h"
#include "display_text.h"

#include <algorithm>

using C = TControl;

const std::array<const char *, StateCount> StateLabels = [] {
    std::array<const char *, StateCount> labels{};
    for (int state = 0; state < StateCount; ++state)
        labels[size_t(state)] = StateLabel(uint16_t(state));
    return labels;
}();

void TImageForm::WriteTimerTimer() { UpdateProgress(); }

// An erase reports no progress; the display keeps what it showed.
void TImageForm::EraseTimerTimer() {}

void TImageForm::UpdateProgress() {
    int64_t total = 0, done = 0;
    uint32_t (TZavBurnerPro::*speed)() = nullptr;
    if (Burner->GetState() == bsVerifying) {
        total = Burner->GetVerifyTotalSectors();
        done = Burner->GetVerifiedSectors();
        speed = &TZavBurnerPro::GetVerifySpeed;
    } else if (Burner->GetState() == bsWriting || Burner->GetState() == bsClosingTrack) {
        total = Burner->GetTotalSectors();
        done = Burner->GetWrittenSectors();
        speed = &TZavBurnerPro::GetWriteSpeed;
    }
    if (speed) {
        // A bar without a range would show a busy indicator instead of an empty bar.
        View.SetBarMax(int(std::max<int64_t>(total, 1)));
        View.SetBarPosition(int(std::min(done, std::max<int64_t>(total, 1))));
        ShowAmount(
            ProgressAmountText(done, total, [&] { return double((Burner.get()->*speed)()); }));
    }
    const uint16_t state = Burner->GetState();
    View.SetText(C::StatusEdit1, state < StateCount ? StateLabels[state] : "");
}

// Wider than the field (a BD image's figures), the amount still shows from its first digit.
void TImageForm::ShowAmount(const std::string &text) {
    View.SetText(C::StatusEdit2, text);
    View.ShowFromStart(C::StatusEdit2);
}

void TImageForm::BurnerWriteDone(void *, uint8_t, bool writeFailed) {
    Job = TWindowJob::None;
    View.SetBarPosition(0);
    View.SetEnabled(C::AbortButton, false);
    if (writeFailed)
        AddMessage("Write done with error (" + ErrorText() + ").");
    else
        AddMessage("Write done.");
    if (!writeFailed && TestWriteJob)
        AddMessage("Test write: nothing was recorded on the disc.");
    EnableControls(true);
    UpdateProgress();
    View.StopTimer(TFormTimer::WriteTimer);
    CloseIfAsked();
}

void TImageForm::BurnerEraseDone(void *, uint8_t, bool eraseFailed) {
    Job = TWindowJob::None;
    View.StopTimer(TFormTimer::EraseTimer);
    View.SetBarPosition(0);
    AddMessage(eraseFailed ? "Erase done with error." : "Erase done.");
    EnableControls(true);
    CloseIfAsked();
}

// A verify that ended while this window already started another job (its end was still
// waiting) leaves that job's Abort alone.
void TImageForm::BurnerVerifyDone(void *, uint8_t, int, bool failed) {
    if (failed)
        AddMessage("Verifying done with error (" + ErrorText() + ").");
    else
        AddMessage("Verifying done, all files okay.");
    if (Job != TWindowJob::Verify)
        return;
    Job = TWindowJob::None;
    View.SetEnabled(C::AbortButton, false);
}
