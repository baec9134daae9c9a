// plivanto-vdrive: the virtual recorder as a drive of the Linux kernel. The kernel's SCSI
// target (a TCMU user backstore behind the tcm_loop fabric) hands every command of a LUN to
// this process, which answers it through that LUN's recorder, so that the kernel attaches a
// CD/DVD drive (/dev/srN, /dev/sgN) per recorder that any burning program can use.
#include "server/command_ring.h"
#include "server/target_config.h"
#include "vdrive/backend.h"

#include <plivanto_version.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> Stop{false};

void OnSignal(int) { Stop = true; }

int Usage() {
    std::fprintf(stderr,
                 "usage: plivanto-vdrive serve virtual:MEDIUM:FILE [virtual:MEDIUM:FILE...] | "
                 "--version\n"
                 "Serves each virtual recorder to this machine's kernel as a CD/DVD drive, one "
                 "LUN each in the order given, until SIGINT or SIGTERM (needs root, "
                 "target_core_user and tcm_loop).\n");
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

// A served recorder: its LUN's command ring and the thread that answers it.
struct TServed {
    std::string Spec;
    TDeviceHandle Drive = InvalidDeviceHandle;
    serve::TCommandRing Ring;
    std::thread Answering;
    std::string Error; // the thread's, read once it is joined
    bool Failed = false;
};

bool StartAnswering(int index, TServed &served, const std::atomic<bool> &ringStop,
                    std::string *error) {
    std::string device;
    size_t mapSize = 0;
    if (!serve::CreateBackstore(index, served.Spec.substr(served.Spec.rfind(':') + 1), error) ||
        !serve::FindRing(index, &device, &mapSize, error) ||
        !served.Ring.Open(device, mapSize, error))
        return false;
    served.Answering = std::thread([&served, &ringStop] {
        TDeviceHandle drive = served.Drive;
        auto execute = [drive](TTransportCall &call) { VirtualSend(drive, call); };
        if (!served.Ring.Serve(execute, ringStop, &served.Error)) {
            served.Failed = true;
            Stop = true;
        }
    });
    return true;
}

// Opens every recorder for writing jobs, as the kernel's initiators may start one any time.
int OpenAll(std::vector<std::unique_ptr<TServed>> &drives) {
    for (const auto &served : drives) {
        int osError = 0;
        if (!VirtualOpen(served->Spec.c_str(), &served->Drive, &osError, true)) {
            served->Drive = InvalidDeviceHandle;
            return Fail(served->Spec + ": the disc is in use by another program (" +
                        std::strerror(osError) + ")");
        }
    }
    return 0;
}

// Serves until a signal; the ring threads answer from before the LUNs exist, as linking one
// makes the kernel scan the drive at once, and until the LUNs are gone.
int Serve(std::vector<std::unique_ptr<TServed>> &drives) {
    std::atomic<bool> ringStop{false};
    std::string error;
    bool linked = true;
    for (size_t i = 0; i < drives.size() && linked; ++i)
        linked = StartAnswering(int(i), *drives[i], ringStop, &error);
    linked = linked && serve::CreatePort(int(drives.size()), &error);
    if (linked)
        for (const auto &served : drives)
            std::printf("plivanto-vdrive: serving %s\n", served->Spec.c_str());
    std::fflush(stdout);
    while (linked && !Stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

    std::string removeError;
    serve::RemovePort(&removeError); // while commands are still answered; the backstores
    ringStop = true;                 // go once the rings are closed
    for (const auto &served : drives)
        if (served->Answering.joinable())
            served->Answering.join();
    if (!linked)
        return Fail(error);
    for (const auto &served : drives)
        if (served->Failed)
            return Fail(served->Error);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("plivanto-vdrive %s\n", PLIVANTO_VERSION);
        return 0;
    }
    if (argc < 3 || std::strcmp(argv[1], "serve") != 0)
        return Usage();
    std::vector<std::unique_ptr<TServed>> drives;
    for (int i = 2; i < argc; ++i) {
        std::string reason;
        bool malformed = false;
        if (!VirtualCheckAddress(argv[i], &reason, &malformed))
            return Fail(std::string(argv[i]) + ": " + reason);
        drives.push_back(std::make_unique<TServed>());
        drives.back()->Spec = argv[i];
    }
    if (std::string missing = serve::MissingPrerequisite(); !missing.empty())
        return Fail(missing);
    CatchSignals();
    std::string error;
    if (!serve::TakeServerLock(&error) || !serve::RemoveStale(&error))
        return Fail(error);
    int rc = OpenAll(drives);
    if (rc == 0)
        rc = Serve(drives);
    std::string removeError;
    if (!serve::RemoveAll(&removeError) && rc == 0)
        rc = Fail(removeError);
    for (const auto &served : drives)
        if (served->Drive != InvalidDeviceHandle)
            VirtualClose(served->Drive); // saves what the state file does not hold yet
    return rc;
}
