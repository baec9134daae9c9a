// The handler of the signals that end a job: counts the presses, asks the component to
// abort, says what is awaited, and quits at the third.
#include "interrupt.h"

#include <atomic>
#include <csignal>
#include <iterator>
#include <string_view>
#include <unistd.h>

namespace {
std::atomic<TZavBurnerPro *> Target{nullptr};
std::atomic<bool> Refusing{false};
std::atomic<int> Presses{0};

constexpr int Caught[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int CaughtCount = int(std::size(Caught));
struct sigaction Previous[CaughtCount];
bool Installed[CaughtCount];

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

// write() is safe in a signal handler; there is nothing to do if it fails.
void Say(std::string_view text) {
    [[maybe_unused]] ssize_t n = write(STDERR_FILENO, text.data(), text.size());
}

void OnSignal(int) {
    TZavBurnerPro *burner = Target.load();
    int press = ++Presses;
    if (press >= 3) {
        Say(QuitText);
        _exit(1);
    }
    if (press == 2) {
        Say(Awaited(burner ? burner->GetState() : uint16_t(bsIdle)));
        Say(AgainText);
    } else if (Refusing.load()) {
        Say(RefusalText);
    } else if (burner) {
        burner->Abort();
    }
}

bool IgnoredOnEntry(int signal) {
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}
} // namespace

TInterruptGuard::TInterruptGuard(TZavBurnerPro &burner, TInterruptAction action) {
    Presses = 0;
    Refusing = action == TInterruptAction::Refuse;
    Target = &burner;
    struct sigaction handler {};
    handler.sa_handler = OnSignal;
    sigemptyset(&handler.sa_mask);
    for (int signal : Caught)
        sigaddset(&handler.sa_mask, signal);
    handler.sa_flags = SA_RESTART;
    for (int i = 0; i < CaughtCount; ++i) {
        Installed[i] = !(Caught[i] == SIGHUP && IgnoredOnEntry(SIGHUP));
        if (Installed[i])
            sigaction(Caught[i], &handler, &Previous[i]);
    }
}

TInterruptGuard::~TInterruptGuard() {
    for (int i = 0; i < CaughtCount; ++i)
        if (Installed[i])
            sigaction(Caught[i], &Previous[i], nullptr);
    Target = nullptr;
}

void IgnoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }
