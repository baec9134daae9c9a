// The progress lines of several drives.
#include "multi_progress.h"

#include "json_output.h"
#include "progress_display.h"
#include "terminal.h"

#include <nlohmann/json.hpp>

#include <iostream>

// Prints the progress of several drives as a block of one line per drive, or as JSON events.
// Update compares each snapshot's label with the last one to restart that drive's phase clock,
// then prints every drive or none. Drives, PhaseStarts and LastLabels share one index, so Update
// needs a snapshot for every drive, in the same order.
TMultiProgressDisplay::TMultiProgressDisplay(std::vector<std::string> drives)
    : Drives(std::move(drives)), Terminal(StdoutRedrawsLines()), PhaseStarts(Drives.size()),
      LastLabels(Drives.size()) {}

void TMultiProgressDisplay::Update(const std::vector<TProgressSnapshot> &snapshots) {
    const auto now = std::chrono::steady_clock::now();
    bool phaseChanged = false;
    for (size_t i = 0; i < Drives.size(); ++i)
        if (snapshots[i].StateLabel != LastLabels[i]) {
            phaseChanged = true;
            PhaseStarts[i] = now;
            LastLabels[i] = snapshots[i].StateLabel;
        }
    // A single drive's new phase prints the whole block, because the next redraw moves up by
    // Drives.size() lines.
    if (!phaseChanged && now - LastShown < ProgressInterval(Terminal))
        return;
    LastShown = now;
    // A terminal's lines are drawn over the ones drawn before: the cursor goes back up.
    if (Terminal && Drawn && !JsonMode())
        std::cout << "\033[" << Drives.size() << 'A';
    for (size_t i = 0; i < Drives.size(); ++i) {
        TProgressSnapshot s = snapshots[i];
        s.WaitingSeconds = std::chrono::duration<double>(now - PhaseStarts[i]).count();
        if (JsonMode()) {
            TJson event = {{"type", "progress"}, {"drive", Drives[i]}};
            event.update(ProgressJson(s));
            EmitJson(event);
        } else {
            std::cout << (Terminal ? "\r" : "") << Drives[i] << "  " << FormatProgress(s)
                      << (Terminal ? "\033[K" : "") << '\n';
        }
    }
    std::cout.flush();
    Drawn = true;
}
