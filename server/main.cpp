// plivanto-vdrive: the virtual recorder as a drive of the Linux kernel. The kernel's SCSI
// target (a TCMU user backstore behind the tcm_loop fabric) hands every command of a LUN to
// this process, which answers it through the recorder, so that the kernel attaches a CD/DVD
// drive (/dev/srN, /dev/sgN) that any burning program can use.
#include "server/command_ring.h"
#include "server/target_config.h"
#include "vdrive/backend.h"

#include <plivanto_version.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::atomic<bool> Stop{false};

void OnSignal(int) { Stop = true; }

int Usage() {
    std::fprintf(stderr, "usage: plivanto-vdrive serve virtual:MEDIUM:FILE | --version\n"
                         "Serves the virtual recorder to this machine's kernel as a CD/DVD "
                         "drive until SIGINT or SIGTERM (needs root, target_core_user and "
                         "tcm_loop).\n");
    return 2;
}

int Fail(const std::string &text) {
    std::fprintf(stderr, "plivanto-vdrive: %s\n", text.c_str());
    return 1;
}

void CatchSignals() {
    struct sigaction a {};
    a.sa_handler = OnSignal;
    sigemptyset(&a.sa_mask);
    sigaction(SIGINT, &a, nullptr);
    sigaction(SIGTERM, &a, nullptr);
    // Past a file-size limit the disc file's write fails, and the initiator learns it.
    signal(SIGXFSZ, SIG_IGN);
}

// Serves until a signal; the ring thread answers from before the LUN exists, as linking it
// makes the kernel scan the drive at once, and until the LUN is gone.
int Serve(const std::string &spec, TDeviceHandle drive) {
    std::string error, device;
    size_t mapSize = 0;
    serve::TCommandRing ring;
    if (!serve::CreateBackstore(spec.substr(spec.rfind(':') + 1), &error) ||
        !serve::FindRing(&device, &mapSize, &error) || !ring.Open(device, mapSize, &error))
        return Fail(error);

    std::atomic<bool> ringStop{false};
    std::string ringError;
    std::atomic<bool> ringFailed{false};
    std::thread answering([&] {
        auto execute = [drive](TTransportCall &call) { VirtualSend(drive, call); };
        if (!ring.Serve(execute, ringStop, &ringError)) {
            ringFailed = true;
            Stop = true;
        }
    });
    bool linked = serve::CreatePort(&error);
    if (linked)
        std::printf("plivanto-vdrive: serving %s\n", spec.c_str());
    std::fflush(stdout);
    while (linked && !Stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

    std::string removeError;
    serve::RemovePort(&removeError); // while commands are still answered; the backstore
    ringStop = true;                 // goes once the ring is closed
    answering.join();
    if (!linked)
        return Fail(error);
    if (ringFailed)
        return Fail(ringError);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("plivanto-vdrive %s\n", PLIVANTO_VERSION);
        return 0;
    }
    if (argc != 3 || std::strcmp(argv[1], "serve") != 0)
        return Usage();
    std::string spec = argv[2];
    std::string reason;
    bool malformed = false;
    if (!VirtualCheckAddress(spec, &reason, &malformed))
        return Fail(spec + ": " + reason);
    if (std::string missing = serve::MissingPrerequisite(); !missing.empty())
        return Fail(missing);
    CatchSignals();
    std::string error;
    if (!serve::TakeServerLock(&error) || !serve::RemoveStale(&error))
        return Fail(error);
    TDeviceHandle drive = InvalidDeviceHandle;
    int osError = 0;
    if (!VirtualOpen(spec.c_str(), &drive, &osError, true))
        return Fail(spec + ": the disc is in use by another program (" + std::strerror(osError) +
                    ")");
    int rc = Serve(spec, drive);
    std::string removeError;
    if (!serve::RemoveAll(&removeError) && rc == 0)
        rc = Fail(removeError);
    VirtualClose(drive); // saves what the state file does not hold yet
    return rc;
}
