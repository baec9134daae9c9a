// The live progress line of a job and the loop that waits for the job's completion.
#include "progress_display.h"

#include "component/speed_rules.h"
#include "json_output.h"
#include "terminal.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>

namespace {
// "CLOSING TRACK" as "closing track".
std::string PhaseName(const std::string &label) {
    std::string s = label;
    // For a label of spaces only the search gives npos, which min turns into the length, so
    // everything is erased; the next line then computes npos + 1 = 0 and erases nothing more.
    s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
    s.erase(s.find_last_not_of(' ') + 1);
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

} // namespace

// Speed and buffer fill only while data moves: outside the transfer they are stale.
TJson ProgressJson(const TProgressSnapshot &s) {
    TJson event = {{"type", "progress"},
                   {"phase", PhaseName(s.StateLabel)},
                   {"done_sectors", s.DoneSectors},
                   {"total_sectors", s.TotalSectors},
                   {"speed_kbs", nullptr},
                   {"buffer_fill", nullptr}};
    if (s.Transfer && s.SpeedKBs > 0)
        event["speed_kbs"] = s.SpeedKBs;
    // A free count above the length would wrap in the unsigned subtraction, so the field stays
    // null then. With a length of 1000 and 130 free the result is 87.
    if (s.Transfer && s.BufferLength > 0 && s.BufferFree <= s.BufferLength)
        event["buffer_fill"] =
            std::lround(double(s.BufferLength - s.BufferFree) * 100.0 / s.BufferLength);
    if (s.ElapsedSeconds >= 0)
        event["elapsed_seconds"] = std::lround(s.ElapsedSeconds);
    return event;
}

std::chrono::milliseconds ProgressInterval(bool terminal) {
    using std::chrono::milliseconds;
    return JsonMode() ? milliseconds(500) : terminal ? milliseconds(200) : milliseconds(15000);
}

TProgressDisplay::TProgressDisplay() : Terminal(StdoutRedrawsLines()) {}

void TProgressDisplay::Update(const TProgressSnapshot &snapshot) {
    auto now = std::chrono::steady_clock::now();
    // LastLabel starts empty, so the first snapshot with a label counts as a change and starts the
    // phase clock.
    bool phaseChanged = snapshot.StateLabel != LastLabel;
    if (phaseChanged)
        PhaseStart = now;
    if (!phaseChanged && now - LastShown < ProgressInterval(Terminal))
        return;
    LastShown = now;
    LastLabel = snapshot.StateLabel;
    TProgressSnapshot s = snapshot;
    s.WaitingSeconds = std::chrono::duration<double>(now - PhaseStart).count();
    if (JsonMode()) {
        EmitJson(ProgressJson(s));
        return;
    }
    std::string line = FormatProgress(s);
    if (Terminal) {
        std::cout << '\r' << line << "\033[K" << std::flush;
        Dirty = true;
    } else {
        std::cout << line << std::endl;
    }
}

// Dirty is set only by the terminal branch of Update, so for a log or JSON this prints nothing,
// and a second call adds no further line break.
void TProgressDisplay::Finish() {
    if (Dirty)
        std::cout << '\n';
    Dirty = false;
}

void SetPhase(TProgressSnapshot &s, uint16_t state, uint16_t transferState) {
    s.StateLabel = StateLabel(state);
    s.Transfer = state == transferState;
    // An idle state is neither transfer nor waiting, so the line then shows the amounts alone.
    s.Waiting = !s.Transfer && state != bsIdle;
}

// The caller's completion handler changes done through the reference while messages are processed.
// Each wait is given 50 ms so that the display moves on even when no message comes.
void RunJobLoop(TZavBurnerPro &burner, const bool &done,
                const std::function<TProgressSnapshot()> &snapshot) {
    TProgressDisplay progress;
    while (!done) {
        burner.MessageWindow()->WaitFor(std::chrono::milliseconds(50));
        burner.ProcessMessages();
        // The job may have ended in the call above; then no snapshot of a finished job is shown.
        if (!done)
            progress.Update(snapshot());
    }
    progress.Finish();
}

TProgressSnapshot WriteSnapshot(TZavBurnerPro &burner) {
    TProgressSnapshot s;
    SetPhase(s, burner.GetState(), bsWriting);
    s.DoneSectors = burner.GetWrittenSectors();
    s.TotalSectors = burner.GetTotalSectors();
    s.SpeedKBs = burner.GetWriteSpeed();
    s.UnitKBs = SpeedUnit(burner.GetStoredDiscType());
    s.BufferLength = burner.GetBufferLength();
    s.BufferFree = burner.GetBufferFree();
    return s;
}

// The buffer fields keep their zeros, which leaves the buffer out of the line and null in JSON.
TProgressSnapshot VerifySnapshot(TZavBurnerPro &burner, double unitKBs) {
    TProgressSnapshot s;
    SetPhase(s, burner.GetState(), bsVerifying);
    s.DoneSectors = burner.GetVerifiedSectors();
    s.TotalSectors = burner.GetVerifyTotalSectors();
    s.SpeedKBs = burner.GetVerifySpeed();
    s.UnitKBs = unitKBs;
    return s;
}
