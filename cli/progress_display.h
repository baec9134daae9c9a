// The live progress of a job: a line that a terminal keeps rewriting, or plain lines for a
// log, and the loop that pumps the component's messages until the job has ended.
#pragma once
#include "component/qrxZavBPro.h"
#include "json_output.h"
#include "progress_line.h"

#include <chrono>
#include <functional>
#include <string>

class TProgressDisplay {
  public:
    TProgressDisplay();
    // Shows the snapshot: at most five times a second on a terminal, else every quarter of a
    // minute, and at every change of phase; with --json a "progress" object twice a second.
    void Update(const TProgressSnapshot &s);
    // Ends the live line, so that what follows starts on a line of its own.
    void Finish();

  private:
    bool Terminal;
    bool Dirty = false;
    std::chrono::steady_clock::time_point LastShown{};
    std::chrono::steady_clock::time_point PhaseStart{};
    std::string LastLabel;
};

// How often the live line is redrawn: on a terminal, for a log, or with --json.
std::chrono::milliseconds ProgressInterval(bool terminal);
// The "progress" object of --json for a snapshot.
TJson ProgressJson(const TProgressSnapshot &s);

// The phase of a job in a snapshot: its label, and whether the job moves data (the state is
// transferState) or waits for the drive.
void SetPhase(TProgressSnapshot &s, uint16_t state, uint16_t transferState);

// A burn's and a verify's progress as the component reports it; unitKBs is the 1x speed of
// the disc's family.
TProgressSnapshot WriteSnapshot(TZavBurnerPro &burner);
TProgressSnapshot VerifySnapshot(TZavBurnerPro &burner, double unitKBs);

// Pumps the component's message window until done is set (by a completion event), showing
// the snapshot of each round.
void RunJobLoop(TZavBurnerPro &burner, const bool &done,
                const std::function<TProgressSnapshot()> &snapshot);
