// The live progress of burns to several drives: a line per drive that a terminal keeps
// redrawing in place, plain lines that name the drive for a log, and with --json a
// "progress" object per drive that names it.
#pragma once
#include "progress_line.h"

#include <chrono>
#include <string>
#include <vector>

class TMultiProgressDisplay {
  public:
    explicit TMultiProgressDisplay(std::vector<std::string> drives);
    // Shows the snapshots (one per drive, in the order of the drives) as often as the single
    // line is shown, and at every change of a drive's phase.
    void Update(const std::vector<TProgressSnapshot> &snapshots);

  private:
    std::vector<std::string> Drives;
    bool Terminal;
    bool Drawn = false;
    std::chrono::steady_clock::time_point LastShown{};
    std::vector<std::chrono::steady_clock::time_point> PhaseStarts;
    std::vector<std::string> LastLabels;
};
