// The transport contract: how one command reaches a device and comes back.
//
// A backend opens a device path, sends one command descriptor block with its data buffer and
// reports what happened; it never retries, never interprets sense data and never sleeps.
// The caller owns the handle: it opens it, keeps it for as many commands as it likes and
// closes it. Three backends exist: the Linux SG_IO transport (/dev/srN), the Windows
// pass-through transport (\\.\X:) and the virtual recorder ("virtual:MEDIUM:FILE"); the
// dispatcher picks one by the path alone.
#pragma once
#include "qrxSCSIDefs.h"
#include "wire/transport_call.h"

#include <cstdint>
#include <functional>
#include <string>

// Whether a device path names the virtual recorder ("virtual:MEDIUM:FILE").
bool IsVirtualPath(const char *path);

// A drive played by a test: every device path that starts with "hook:" reaches this function,
// which answers each command as a drive would (data, residual, status, sense). For the fuzz
// targets and the tests of replies no real drive or recorder gives; the product installs
// none, and without one such a path does not open. Set it while no command runs.
constexpr const char *HookPathPrefix = "hook:";
using TTransportHook = std::function<void(TTransportCall &call)>;
void SetTransportHook(TTransportHook hook); // an empty function removes it

// Dispatchers over the three backends.
// Exclusive: for a job that writes, so that a disc the system has mounted, or a drive another
// program holds the same way, is refused (EBUSY) instead of written under its feet.
bool TransportOpen(const char *path, bool readWrite, TDeviceHandle *handle, int *osError,
                   bool exclusive = false);
// How every caller opens a drive: read-write first, read-only when that is refused (for
// instance without write rights to the device). On failure the handle is invalid.
bool TransportOpenDevice(const char *path, TDeviceHandle *handle, int *osError,
                         bool exclusive = false);
void TransportSend(const char *path, TDeviceHandle handle, TTransportCall &call);
bool TransportClose(const char *path, TDeviceHandle handle);
// The SCSI address of an open device; False when the platform cannot tell it.
bool TransportQueryAddress(const char *path, TDeviceHandle handle, uint8_t *hostAdapter,
                           uint8_t *target, uint8_t *lun);
// The open failed because the device is in use (mounted, or held exclusively).
bool TransportIsBusyError(int osError);
// One line for an error number that a transport call or an open gave: "permission denied",
// "no such device", ...
std::string TransportErrorText(int osError);

// The virtual recorder that the scan lists when the front end names none: the environment's
// PLIVANTO_VIRTUAL_DRIVE ("none": empty), else a DVD+RW in the user's state directory.
std::string DefaultVirtualDrive();
// Whether a drive address "virtual:MEDIUM:FILE" names a recorder that can be used. False with
// a one-line reason; *malformed then tells a badly written address from a disc that cannot be
// opened (a missing ISO file for a read-only medium, a disc file of another medium).
bool CheckVirtualDrive(const std::string &address, std::string *reason, bool *malformed);
