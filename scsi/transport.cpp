// The one place that knows every backend: picks the virtual recorder or the OS transport by
// the device path.
#include "transport.h"

#include "os_backend.h"
#include "vdrive/backend.h"

#include <cstring>

bool IsVirtualPath(const char *path) {
    return std::strncmp(path, VirtualPathPrefix, std::strlen(VirtualPathPrefix)) == 0;
}

bool TransportOpen(const char *path, bool readWrite, TDeviceHandle *handle, int *osError,
                   bool exclusive) {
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
    if (IsVirtualPath(path))
        VirtualSend(handle, call);
    else
        os::Send(handle, call);
}

bool TransportClose(const char *path, TDeviceHandle handle) {
    return IsVirtualPath(path) ? VirtualClose(handle) : os::Close(handle);
}

bool TransportQueryAddress(const char *path, TDeviceHandle handle, uint8_t *hostAdapter,
                           uint8_t *target, uint8_t *lun) {
    if (IsVirtualPath(path)) {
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
