// Counting the presses that end a job: the first asks the component to abort, the second
// says what is awaited, the third quits.
#include "interrupt.h"
#include "interrupt_handler.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string_view>

namespace {
// Turns a count of presses into a step, acting on the burners that the guard in force has put into
// atomics shared by the whole program. A guard's constructor resets the count, fills the table and
// installs the handler last; its destructor removes the handler before it empties the table. In
// between, OnInterrupt reads that state from a signal handler or a console thread. As the state
// exists once, guards must follow one another: a second one alive at the same time would overwrite
// the first's table.
std::atomic<TZavBurnerPro *> Targets[TInterruptGuard::MaxBurners] = {};
std::atomic<size_t> TargetCount{0};
std::atomic<bool> Refusing{false};
std::atomic<int> Presses{0};

// Abort only stores three lock-free atomics and GetState loads one, which a signal handler
// may do.
static_assert(std::atomic<TZavBurnerPro *>::is_always_lock_free &&
              std::atomic<size_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<int32_t>::is_always_lock_free &&
              std::atomic<uint16_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

constexpr std::string_view RefusalText =
    "\nplivanto-cli: an erase cannot be aborted; it runs to its end\n";
constexpr std::string_view AgainText =
    "; Ctrl-C again quits at once and leaves the disc as it is\n";
constexpr std::string_view QuitText =
    "\nplivanto-cli: quit before the drive finished; the disc is left as it is\n";

std::string_view Awaited(uint16_t state) {
    switch (state) {
    case bsPreparing: return "\nplivanto-cli: waiting for the drive to get ready to write";
    case bsWriting:
    case bsAborting: return "\nplivanto-cli: waiting for the drive to take the blocks sent";
    case bsClosingTrack: return "\nplivanto-cli: waiting for the drive to close the track";
    case bsClosingDisc: return "\nplivanto-cli: waiting for the drive to close the session";
    case bsBurnError: return "\nplivanto-cli: waiting for the drive to end the failed write";
    case bsErasing:
    case bsBackgroundFormat: return "\nplivanto-cli: waiting for the drive to finish erasing";
    case bsVerifying: return "\nplivanto-cli: waiting for the drive to end the read in progress";
    default: return "\nplivanto-cli: waiting for the drive to answer";
    }
}
} // namespace

void OnInterrupt() {
    const size_t count = TargetCount.load();
    // Just the first burner is asked for its state, so with several drives the second press tells
    // what the first of them awaits.
    TZavBurnerPro *burner = count > 0 ? Targets[0].load() : nullptr;
    int press = ++Presses;
    if (press >= 3) {
        WriteFromHandler(QuitText);
        // _Exit runs no destructors and no atexit functions, which would not be allowed in a
        // signal handler.
        std::_Exit(1);
    }
    if (press == 2) {
        WriteFromHandler(Awaited(burner ? burner->GetState() : uint16_t(bsIdle)));
        WriteFromHandler(AgainText);
    } else if (Refusing.load()) {
        WriteFromHandler(RefusalText);
    } else {
        // The slots were filled before the count was stored, and the null check covers a table
        // being emptied.
        for (size_t i = 0; i < count; ++i)
            if (TZavBurnerPro *target = Targets[i].load())
                target->Abort();
    }
}

TInterruptGuard::TInterruptGuard(TZavBurnerPro &burner, TInterruptAction action) {
    Presses = 0;
    Refusing = action == TInterruptAction::Refuse;
    // From here a Ctrl-C aborts the job about to start, which must not drop it.
    if (!Refusing)
        burner.BeginJobCommand();
    Targets[0] = &burner;
    TargetCount = 1;
    InstallInterruptHandler();
}

TInterruptGuard::TInterruptGuard(const std::vector<TZavBurnerPro *> &burners) {
    Presses = 0;
    Refusing = false;
    // Burners past MaxBurners would get neither BeginJobCommand nor an abort, so a caller must
    // keep its list within the limit.
    const size_t count = std::min(burners.size(), MaxBurners);
    for (size_t i = 0; i < count; ++i) {
        burners[i]->BeginJobCommand();
        Targets[i] = burners[i];
    }
    TargetCount = count;
    InstallInterruptHandler();
}

TInterruptGuard::~TInterruptGuard() {
    RemoveInterruptHandler();
    TargetCount = 0;
    for (auto &target : Targets)
        target = nullptr;
}
