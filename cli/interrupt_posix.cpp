// Ctrl-C, SIGTERM and SIGHUP on POSIX systems.
#include "interrupt.h"
#include "interrupt_handler.h"

#include <csignal>
#include <iterator>
#include <unistd.h>

namespace {
// Routes the three signals to OnInterrupt and puts back what was there before. Install saves each
// previous action in the slot of its signal and notes in Installed whether it took the signal
// over; Remove restores just those, so each Remove needs an Install before it.
constexpr int Caught[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int CaughtCount = int(std::size(Caught));
struct sigaction Previous[CaughtCount];
bool Installed[CaughtCount];

void OnSignal(int) { OnInterrupt(); }

bool IgnoredOnEntry(int signal) {
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}
} // namespace

// write() is safe in a signal handler; there is nothing to do if it fails.
void WriteFromHandler(std::string_view text) {
    [[maybe_unused]] ssize_t n = write(STDERR_FILENO, text.data(), text.size());
}

void InstallInterruptHandler() {
    struct sigaction handler {};
    handler.sa_handler = OnSignal;
    sigemptyset(&handler.sa_mask);
    // While one of the signals is handled the others wait, so presses of different kinds do not
    // nest.
    for (int signal : Caught)
        sigaddset(&handler.sa_mask, signal);
    // System calls that can be restarted go on after a press instead of failing with EINTR in the
    // middle of a job.
    handler.sa_flags = SA_RESTART;
    for (int i = 0; i < CaughtCount; ++i) {
        Installed[i] = !(Caught[i] == SIGHUP && IgnoredOnEntry(SIGHUP));
        if (Installed[i])
            sigaction(Caught[i], &handler, &Previous[i]);
    }
}

void RemoveInterruptHandler() {
    for (int i = 0; i < CaughtCount; ++i)
        if (Installed[i])
            sigaction(Caught[i], &Previous[i], nullptr);
}

void IgnoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }
