// Counting the presses that end a job: the first asks the component to abort, the second
// says what is awaited, the third quits.
#include "interrupt.h"
#include "interrupt_handler.h"

#include <atomic>
#include <cstdlib>
#include <string_view>

namespace {
std::atomic<TZavBurnerPro *> Target{nullptr};
std::atomic<bool> Refusing{false};
std::atomic<int> Presses{0};

// Abort only stores three lock-free atomics and GetState loads one, which a signal handler
// may do.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int32_t>::is_always_lock_free &&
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
    TZavBurnerPro *burner = Target.load();
    int press = ++Presses;
    if (press >= 3) {
        WriteFromHandler(QuitText);
        std::_Exit(1);
    }
    if (press == 2) {
        WriteFromHandler(Awaited(burner ? burner->GetState() : uint16_t(bsIdle)));
        WriteFromHandler(AgainText);
    } else if (Refusing.load()) {
        WriteFromHandler(RefusalText);
    } else if (burner) {
        burner->Abort();
    }
}

TInterruptGuard::TInterruptGuard(TZavBurnerPro &burner, TInterruptAction action) {
    Presses = 0;
    Refusing = action == TInterruptAction::Refuse;
    // From here a Ctrl-C aborts the job about to start, which must not drop it.
    if (!Refusing)
        burner.BeginJobCommand();
    Target = &burner;
    InstallInterruptHandler();
}

TInterruptGuard::~TInterruptGuard() {
    RemoveInterruptHandler();
    Target = nullptr;
}
