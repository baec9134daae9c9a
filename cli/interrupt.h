// Ctrl-C during a job: for a burn or a verify it asks the component to abort, once, and the
// job then ends through its closing steps; an erase cannot be aborted, so Ctrl-C only says
// so. The handler is installed even when the shell started the program with SIGINT ignored
// (in the background), so that an explicit SIGINT still stops the burn.
#pragma once
#include "component/qrxZavBPro.h"

enum class TInterruptAction { Abort, Refuse };

class TInterruptGuard {
  public:
    explicit TInterruptGuard(TZavBurnerPro &burner,
                             TInterruptAction action = TInterruptAction::Abort);
    ~TInterruptGuard();
    TInterruptGuard(const TInterruptGuard &) = delete;
    TInterruptGuard &operator=(const TInterruptGuard &) = delete;
};
