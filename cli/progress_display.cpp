// The live progress line of a job and the loop that waits for the job's completion.
#include "progress_display.h"

#include "terminal.h"

#include <iostream>

TProgressDisplay::TProgressDisplay() : Terminal(StdoutRedrawsLines()) {}

void TProgressDisplay::Update(const TProgressSnapshot &snapshot) {
    auto now = std::chrono::steady_clock::now();
    bool phaseChanged = snapshot.StateLabel != LastLabel;
    if (phaseChanged)
        PhaseStart = now;
    auto interval = Terminal ? std::chrono::milliseconds(200) : std::chrono::seconds(15);
    if (!phaseChanged && now - LastShown < interval)
        return;
    LastShown = now;
    LastLabel = snapshot.StateLabel;
    TProgressSnapshot s = snapshot;
    s.WaitingSeconds = std::chrono::duration<double>(now - PhaseStart).count();
    std::string line = FormatProgress(s);
    if (Terminal) {
        std::cout << '\r' << line << "\033[K" << std::flush;
        Dirty = true;
    } else {
        std::cout << line << std::endl;
    }
}

void TProgressDisplay::Finish() {
    if (Dirty)
        std::cout << '\n';
    Dirty = false;
}

void SetPhase(TProgressSnapshot &s, uint16_t state, uint16_t transferState) {
    s.StateLabel = StateLabel(state);
    s.Transfer = state == transferState;
    s.Waiting = !s.Transfer && state != bsIdle;
}

void RunJobLoop(TZavBurnerPro &burner, const bool &done,
                const std::function<TProgressSnapshot()> &snapshot) {
    TProgressDisplay progress;
    while (!done) {
        burner.MessageWindow()->WaitFor(std::chrono::milliseconds(50));
        burner.ProcessMessages();
        if (!done)
            progress.Update(snapshot());
    }
    progress.Finish();
}
