// `burn IMAGE [--verify]`: writes the image with a live progress display, reads it back when
// asked, and reports the outcome.
#pragma once
#include "component/qrxZavBPro.h"

#include <functional>
#include <string>

struct TBurnOptions {
    std::string Image;
    int SpeedMultiple = 0;  // 0: the drive's maximum
    bool Verify = false;    // read the disc back against the image after a good burn
    std::string Sha256File; // --sha256: where the image's digest goes, as sha256sum writes it
};

// Runs the burn (and the verify when asked) to its end; the exit code (0 written and, when
// asked, verified; 1 failed).
int RunBurn(TZavBurnerPro &burner, const TBurnOptions &options);

// The burn that `start` begins (of "ISO image", "files"), with its progress line and outcome;
// True when it succeeded. startNote is shown when the start is refused ("" for none).
bool RunWriteJob(TZavBurnerPro &burner, const std::function<bool()> &start, const std::string &what,
                 const std::string &startNote);

// Asks the drive for the --speed multiple (0: its maximum); says on stderr which speed the
// drive took when the disc does not take the one asked for.
void ApplyBurnSpeed(TZavBurnerPro &burner, int multiple);
