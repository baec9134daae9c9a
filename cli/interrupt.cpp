// Ctrl-C during a job: a SIGINT handler that asks the component to abort, once.
#include "interrupt.h"

#include <atomic>
#include <csignal>

namespace {
std::atomic<TZavBurnerPro *> Target{nullptr};
std::atomic<bool> Requested{false};
struct sigaction Previous;

// Abort only stores three lock-free atomics, which a signal handler may do.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int32_t>::is_always_lock_free &&
              std::atomic<uint16_t>::is_always_lock_free);

void OnInterrupt(int) {
    if (Requested.exchange(true))
        return;
    if (TZavBurnerPro *burner = Target.load())
        burner->Abort();
}
} // namespace

TInterruptGuard::TInterruptGuard(TZavBurnerPro &burner) {
    Requested = false;
    Target = &burner;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &Previous);
}

TInterruptGuard::~TInterruptGuard() {
    sigaction(SIGINT, &Previous, nullptr);
    Target = nullptr;
}
