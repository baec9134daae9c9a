// `erase [--quick|--full]`: erases a rewritable disc with a live progress line.
#pragma once
#include "component/qrxZavBPro.h"

// Runs the erase to its end; the exit code (0 erased, 1 refused or failed).
int RunErase(TZavBurnerPro &burner, bool quick);
