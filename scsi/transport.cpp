// The one place that knows every backend: picks the virtual recorder, a test's hook or the OS
// transport by the device path.
#include "transport.h"

#include "os_backend.h"
#include "vdrive/backend.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace {
std::mutex HookLock;
std::shared_ptr<const TTransportHook> Hook;

std::shared_ptr<const TTransportHook> CurrentHook() {
    std::lock_guard<std::mutex> guard(HookLock);
    return Hook;
}

bool IsHookPath(const char *path) {
    return std::strncmp(path, HookPathPrefix, std::strlen(HookPathPrefix)) == 0;
}

bool HookOpen(TDeviceHandle *handle, int *osError) {
    if (!CurrentHook()) {
        *osError = ENODEV;
        return false;
    }
    *handle = 1;
    return true;
}

void HookSend(TTransportCall &call) {
    if (auto hook = CurrentHook()) {
        (*hook)(call);
        return;
    }
    call.Delivered = false;
    call.OsError = ENODEV;
}
} // namespace

void SetTransportHook(TTransportHook hook) {
    auto installed = hook ? std::make_shared<const TTransportHook>(std::move(hook)) : nullptr;
    std::lock_guard<std::mutex> guard(HookLock);
    Hook = std::move(installed);
}

bool IsVirtualPath(const char *path) {
    return std::strncmp(path, VirtualPathPrefix, std::strlen(VirtualPathPrefix)) == 0;
}

bool TransportOpen(const char *path, bool readWrite, TDeviceHandle *handle, int *osError,
                   bool exclusive) {
    if (IsHookPath(path))
        return HookOpen(handle, osError);
    if (IsVirtualPath(path))
        return VirtualOpen(path, handle, osError, exclusive);
    return os::Open(path, readWrite, handle, osError, exclusive);
}

bool TransportOpenDevice(const char *path, TDeviceHandle *handle, int *osError, bool exclusive) {
    if (TransportOpen(path, true, handle, osError, exclusive) ||
        TransportOpen(path, false, handle, osError, exclusive))
        return true;
    *handle = InvalidDeviceHandle;
    return false;
}

void TransportSend(const char *path, TDeviceHandle handle, TTransportCall &call) {
    if (IsHookPath(path))
        HookSend(call);
    else if (IsVirtualPath(path))
        VirtualSend(handle, call);
    else
        os::Send(handle, call);
}

bool TransportClose(const char *path, TDeviceHandle handle) {
    if (IsHookPath(path))
        return true;
    return IsVirtualPath(path) ? VirtualClose(handle) : os::Close(handle);
}

bool TransportQueryAddress(const char *path, TDeviceHandle handle, uint8_t *hostAdapter,
                           uint8_t *target, uint8_t *lun) {
    if (IsVirtualPath(path) || IsHookPath(path)) {
        *hostAdapter = *target = *lun = 0;
        return true;
    }
    return os::QueryAddress(path, handle, hostAdapter, target, lun);
}

bool TransportIsBusyError(int osError) { return os::IsBusyError(osError); }

std::string TransportErrorText(int osError) { return os::ErrorText(osError); }

std::string DefaultVirtualDrive() { return VirtualDefaultAddress(); }

bool CheckVirtualDrive(const std::string &address, std::string *reason, bool *malformed) {
    return VirtualCheckAddress(address, reason, malformed);
}
