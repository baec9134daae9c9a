// `burn IMAGE`: writes the image with a live progress display and reports the outcome.
#pragma once
#include "component/qrxZavBPro.h"

#include <string>

struct TBurnOptions {
    std::string Image;
    int SpeedMultiple = 0; // 0: the drive's maximum
};

// Runs the burn to its end; the exit code (0 written, 1 failed).
int RunBurn(TZavBurnerPro &burner, const TBurnOptions &options);
