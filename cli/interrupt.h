// Ctrl-C, a kill (SIGTERM) or a closed terminal (SIGHUP) during a job. The first asks the
// component to abort a burn or a verify, which then ends through its closing steps, or says
// that an erase cannot be aborted; the second says what the program is waiting for; the
// third ends the program at once (exit code 1). SIGINT and SIGTERM are caught even when the
// program started with them ignored (in the background), so that an explicit signal still
// stops the burn; a SIGHUP ignored on entry (nohup) stays ignored.
#pragma once
#include "component/qrxZavBPro.h"

#include <vector>

enum class TInterruptAction { Abort, Refuse };

class TInterruptGuard {
  public:
    explicit TInterruptGuard(TZavBurnerPro &burner,
                             TInterruptAction action = TInterruptAction::Abort);
    // A press aborts the jobs of every one of the burners (at most MaxBurners).
    explicit TInterruptGuard(const std::vector<TZavBurnerPro *> &burners);
    static constexpr size_t MaxBurners = 64;
    ~TInterruptGuard();
    TInterruptGuard(const TInterruptGuard &) = delete;
    TInterruptGuard &operator=(const TInterruptGuard &) = delete;
};

// A reader that goes away (`burn ... | head`) must not end a burn: writes to its pipe then
// fail with EPIPE, which only the output stream notes, instead of raising SIGPIPE.
void IgnoreBrokenPipes();

// A file-size limit (ulimit -f) makes a write past it fail with EFBIG, which the job reports
// with what to do, instead of raising SIGXFSZ, which would end the program mid-burn.
void IgnoreFileSizeSignal();
