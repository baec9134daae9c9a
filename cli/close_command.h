// `close [--finalize]`: closes the session that a stopped burn left incomplete.
#pragma once
#include "component/qrxZavBPro.h"

// The exit code: 0 closed, or nothing to close; 1 refused or not closed.
int RunClose(TZavBurnerPro &burner, bool finalize);
