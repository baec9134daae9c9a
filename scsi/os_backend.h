// The OS backends behind the transport dispatcher, private to scsi/: the pass-through of
// this build (passthrough_linux.cpp or passthrough_windows.cpp) and the ASPI for Win32 layer.
#pragma once
#include "qrxSCSIDefs.h"
#include "wire/transport_call.h"

#include <cstdint>
#include <string>
#include <vector>

// What the drive scan walks, in the order it lists them. Letter is '?' where the platform
// has no drive letters.
struct TScanCandidate {
    char Letter = '?';
    std::string Path;
};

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
