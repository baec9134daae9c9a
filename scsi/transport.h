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
#include <cstdint>
#include <string>
#include <vector>

enum class TDataDirection : uint8_t { None, In, Out };

struct TTransportCall {
    // What to send.
    const uint8_t *Cdb = nullptr;
    uint8_t CdbLength = 0;
    TDataDirection Direction = TDataDirection::None;
    void *Data = nullptr;
    uint32_t DataLength = 0;
    uint32_t TimeoutSeconds = PassThroughTimeoutSeconds;
    // What came back. Delivered is False when the OS call itself failed (no such device,
    // access lost, the device vanished): the command then never reached the drive, and
    // OsError holds errno or GetLastError.
    bool Delivered = false;
    uint8_t ScsiStatus = 0;
    uint8_t Sense[32] = {};
    uint8_t SenseLength = 0; // valid bytes in Sense
    uint32_t Residual = 0;   // bytes not transferred, where the backend knows it
    int OsError = 0;
};

constexpr const char *VirtualPathPrefix = "virtual:";
bool IsVirtualPath(const char *path);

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

// What the drive scan walks, in the order it lists them. Letter is '?' where the platform
// has no drive letters.
struct TScanCandidate {
    char Letter = '?';
    std::string Path;
};

// The OS backend of this build (passthrough_linux.cpp or passthrough_windows.cpp).
namespace os {
std::vector<TScanCandidate> ScanCandidates();
bool Open(const char *path, bool readWrite, TDeviceHandle *handle, int *osError,
          bool exclusive = false);
// The open failed because the device is in use (mounted, or held exclusively).
bool IsBusyError(int osError);
void Send(TDeviceHandle handle, TTransportCall &call);
bool Close(TDeviceHandle handle);
bool QueryAddress(const char *path, TDeviceHandle handle, uint8_t *hostAdapter, uint8_t *target,
                  uint8_t *lun);
// One line for an OS error number: "permission denied", "no such device", ...
std::string ErrorText(int osError);
} // namespace os

// The ASPI for Win32 layer. Present only in 32-bit Windows builds; elsewhere Load() is False.
namespace aspi {
bool Load();
uint32_t SupportInfo();
// Sends a request block and waits for it on a manual-reset event; returns the value the
// layer returned (the request's Status holds the outcome).
uint32_t Execute(TSCSIRequest &request);
// SRB_HAInquiry for adapter 0: number of host adapters (byte 8 of the reply).
uint8_t HostAdapterCount();
// SC_GET_DISK_INFO: True and the drive number when the layer completes it.
bool DiskInfo(uint8_t hostAdapter, uint8_t target, uint8_t lun, uint8_t *driveNumber);
} // namespace aspi
