// Ctrl-C during a job asks the component to abort, once; the job then ends through its
// closing steps. The handler is installed even when the shell started the program with
// SIGINT ignored (in the background), so that an explicit SIGINT still stops the burn.
#pragma once
#include "component/qrxZavBPro.h"

class TInterruptGuard {
  public:
    explicit TInterruptGuard(TZavBurnerPro &burner);
    ~TInterruptGuard();
    TInterruptGuard(const TInterruptGuard &) = delete;
    TInterruptGuard &operator=(const TInterruptGuard &) = delete;
};
