// The one place that knows every backend: picks the virtual recorder, a test's hook or the OS
// transport by the device path.
#include "transport.h"

#include "os_backend.h"
#include "vdrive/backend.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>

namespace {
// Routes each device operation to a backend chosen by the path's prefix. BackendOf finds the row
// in Backends and the public dispatchers call through its function pointers, so a handle must be
// passed with the path it was opened under. The installed hook is the only state here that
// changes: HookLock guards the pointer, and each user works on its own shared copy.
std::mutex HookLock;
// Null while no hook is installed. Shared ownership keeps a function alive for a call still
// running in it when another one is installed.
std::shared_ptr<const TTransportHook> Hook;

// The lock is released on return, before the hook runs, so a slow hook does not hold up others
// that need the pointer.
std::shared_ptr<const TTransportHook> CurrentHook() {
    std::lock_guard<std::mutex> guard(HookLock);
    return Hook;
}

// Opening only checks that a hook is installed. The handle is a constant with nothing behind it,
// non-zero because ExecutePassThrough takes 0 for closed.
bool HookOpen(const char *, bool, TDeviceHandle *handle, int *osError, bool) {
    if (!CurrentHook()) {
        *osError = ENODEV;
        return false;
    }
    *handle = 1;
    return true;
}

void HookSend(TDeviceHandle, TTransportCall &call) {
    // Looked up again for each command: if the hook was removed after the open, the command comes
    // back undelivered with ENODEV.
    if (auto hook = CurrentHook()) {
        (*hook)(call);
        return;
    }
    call.Delivered = false;
    call.OsError = ENODEV;
}

bool HookClose(TDeviceHandle) { return true; }

// The recorder's open has no read-only form.
bool VirtualOpenAny(const char *path, bool, TDeviceHandle *handle, int *osError, bool exclusive) {
    return VirtualOpen(path, handle, osError, exclusive);
}

// The recorder and a test's hook sit at 0:0:0.
bool ZeroAddress(const char *, TDeviceHandle, uint8_t *hostAdapter, uint8_t *target, uint8_t *lun) {
    *hostAdapter = *target = *lun = 0;
    return true;
}

struct TBackend {
    const char *Prefix;
    bool (*Open)(const char *path, bool readWrite, TDeviceHandle *handle, int *osError,
                 bool exclusive);
    void (*Send)(TDeviceHandle handle, TTransportCall &call);
    bool (*Close)(TDeviceHandle handle);
    bool (*Address)(const char *path, TDeviceHandle handle, uint8_t *hostAdapter, uint8_t *target,
                    uint8_t *lun);
};

// Walked in order; the OS transport, last, takes every path that no prefix claims.
const TBackend Backends[] = {
    {HookPathPrefix, HookOpen, HookSend, HookClose, ZeroAddress},
    {VirtualPathPrefix, VirtualOpenAny, VirtualSend, VirtualClose, ZeroAddress},
    {"", os::Open, os::Send, os::Close, os::QueryAddress},
};

const TBackend &BackendOf(const char *path) {
    // A path starting with "hook:" stops at the first row, while "/dev/sr0" matches neither named
    // prefix and reaches the empty one, whose comparison over zero characters succeeds for any
    // path. A new prefix must therefore stand before that last row.
    for (const TBackend &backend : Backends)
        if (std::strncmp(path, backend.Prefix, std::strlen(backend.Prefix)) == 0)
            return backend;
    return Backends[std::size(Backends) - 1];
}
} // namespace

void SetTransportHook(TTransportHook hook) {
    // An empty function becomes a null pointer, which the hook backend reads as not installed. The
    // allocation is done before the lock is taken.
    auto installed = hook ? std::make_shared<const TTransportHook>(std::move(hook)) : nullptr;
    std::lock_guard<std::mutex> guard(HookLock);
    Hook = std::move(installed);
}

bool IsVirtualPath(const char *path) {
    return std::strncmp(path, VirtualPathPrefix, std::strlen(VirtualPathPrefix)) == 0;
}

bool TransportOpen(const char *path, bool readWrite, TDeviceHandle *handle, int *osError,
                   bool exclusive) {
    return BackendOf(path).Open(path, readWrite, handle, osError, exclusive);
}

bool TransportOpenDevice(const char *path, TDeviceHandle *handle, int *osError, bool exclusive) {
    // The read-only attempt runs only after the read-write one fails, and with the same exclusive
    // flag, so falling back does not loosen the exclusivity asked for.
    if (TransportOpen(path, true, handle, osError, exclusive) ||
        TransportOpen(path, false, handle, osError, exclusive))
        return true;
    *handle = InvalidDeviceHandle;
    return false;
}

void TransportSend(const char *path, TDeviceHandle handle, TTransportCall &call) {
    BackendOf(path).Send(handle, call);
}

bool TransportClose(const char *path, TDeviceHandle handle) {
    return BackendOf(path).Close(handle);
}

bool TransportQueryAddress(const char *path, TDeviceHandle handle, uint8_t *hostAdapter,
                           uint8_t *target, uint8_t *lun) {
    return BackendOf(path).Address(path, handle, hostAdapter, target, lun);
}

// Takes no path, so the OS backend's test judges error numbers from the hook and the recorder as
// well.
bool TransportIsBusyError(int osError) { return os::IsBusyError(osError); }

std::string TransportErrorText(int osError) { return os::ErrorText(osError); }

std::string DefaultVirtualDrive() { return VirtualDefaultAddress(); }

bool CheckVirtualDrive(const std::string &address, std::string *reason, bool *malformed) {
    return VirtualCheckAddress(address, reason, malformed);
}
