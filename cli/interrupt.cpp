// Ctrl-C during a job: a SIGINT handler that asks the component to abort, once, or that says
// the job cannot be aborted.
#include "interrupt.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace {
std::atomic<TZavBurnerPro *> Target{nullptr};
std::atomic<bool> Refusing{false};
std::atomic<bool> Requested{false};
struct sigaction Previous;

// Abort only stores three lock-free atomics, which a signal handler may do.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int32_t>::is_always_lock_free &&
              std::atomic<uint16_t>::is_always_lock_free);

constexpr char RefusalText[] = "\nplivanto-cli: an erase cannot be aborted; it runs to its end\n";

void OnInterrupt(int) {
    if (Refusing.load()) {
        // write() is safe in a signal handler; there is nothing to do if it fails.
        [[maybe_unused]] ssize_t n = write(STDERR_FILENO, RefusalText, sizeof RefusalText - 1);
        return;
    }
    if (Requested.exchange(true))
        return;
    if (TZavBurnerPro *burner = Target.load())
        burner->Abort();
}
} // namespace

TInterruptGuard::TInterruptGuard(TZavBurnerPro &burner, TInterruptAction action) {
    Requested = false;
    Refusing = action == TInterruptAction::Refuse;
    Target = &burner;
    struct sigaction handler {};
    handler.sa_handler = OnInterrupt;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESTART;
    sigaction(SIGINT, &handler, &Previous);
}

TInterruptGuard::~TInterruptGuard() {
    sigaction(SIGINT, &Previous, nullptr);
    Target = nullptr;
}
