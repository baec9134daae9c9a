// The Windows backend: drive letters, CreateFileA on \\.\X: and the SCSI pass-through IOCTLs.
#include "os_backend.h"
#include "sptd_translate.h"

#include <windows.h>

#include <ntddscsi.h>

#include <cstddef>
#include <string>

// Our record must be exactly what the driver expects.
static_assert(sizeof(sptd::TPassThroughDirect) == sizeof(SCSI_PASS_THROUGH_DIRECT));
// Compares the offset of one field in both records. Equal sizes alone would not notice two fields
// of the same width that had changed places.
#define PLIVANTO_SAME_OFFSET(field)                                                                \
    static_assert(offsetof(sptd::TPassThroughDirect, field) ==                                     \
                  offsetof(SCSI_PASS_THROUGH_DIRECT, field))
PLIVANTO_SAME_OFFSET(Length);
PLIVANTO_SAME_OFFSET(ScsiStatus);
PLIVANTO_SAME_OFFSET(PathId);
PLIVANTO_SAME_OFFSET(TargetId);
PLIVANTO_SAME_OFFSET(Lun);
PLIVANTO_SAME_OFFSET(CdbLength);
PLIVANTO_SAME_OFFSET(SenseInfoLength);
PLIVANTO_SAME_OFFSET(DataIn);
PLIVANTO_SAME_OFFSET(DataTransferLength);
PLIVANTO_SAME_OFFSET(TimeOutValue);
PLIVANTO_SAME_OFFSET(DataBuffer);
PLIVANTO_SAME_OFFSET(SenseInfoOffset);
PLIVANTO_SAME_OFFSET(Cdb);
#undef PLIVANTO_SAME_OFFSET
// The direction values must agree too, as the block goes to the driver just as BuildPassThrough
// filled it.
static_assert(sptd::DataIn == SCSI_IOCTL_DATA_IN && sptd::DataOut == SCSI_IOCTL_DATA_OUT &&
              sptd::DataUnspecified == SCSI_IOCTL_DATA_UNSPECIFIED);
static_assert(IOCTL_SCSI_PASS_THROUGH_DIRECT == 0x4D014 && IOCTL_SCSI_GET_ADDRESS == 0x41018);
static_assert(sizeof(SCSI_ADDRESS) == 8);

namespace {
HANDLE ToHandle(TDeviceHandle h) { return reinterpret_cast<HANDLE>(h); }
TDeviceHandle FromHandle(HANDLE h) { return reinterpret_cast<TDeviceHandle>(h); }
} // namespace

namespace os {

std::vector<TScanCandidate> ScanCandidates() {
    std::vector<TScanCandidate> found;
    // Drives come out in letter order; A and B are not looked at.
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        // GetDriveTypeA wants the root directory with its backslash; "X:" alone names the
        // current directory of that drive, which need not be answered the same way.
        const char root[] = {letter, ':', '\\', '\0'};
        if (GetDriveTypeA(root) != DRIVE_CDROM)
            continue;
        // The form "\\.\E:" names the device itself. A backslash at the end would name the root
        // directory of its file system instead.
        found.push_back({letter, std::string("\\\\.\\") + letter + ':'});
    }
    return found;
}

// The share modes stay as they are: exclusive use is a Linux matter (O_EXCL).
bool Open(const char *path, bool readWrite, TDeviceHandle *handle, int *osError, bool) {
    // The two opens share differently. The read-only one does not share writing, so it fails with
    // a sharing violation while another handle has write access, and keeps new writers out as long
    // as it stays open. The read-write one lets other readers and writers in.
    HANDLE h =
        readWrite
            ? CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
            : CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // CreateFileA reports failure with INVALID_HANDLE_VALUE, not with null. *osError is written
    // only on this path, so read it only after False.
    if (h == INVALID_HANDLE_VALUE) {
        if (osError != nullptr)
            *osError = static_cast<int>(GetLastError());
        *handle = InvalidDeviceHandle;
        return false;
    }
    *handle = FromHandle(h);
    return true;
}

// Translates the call into a pass-through block, sends it and copies the outcome back into the
// call. Nothing is returned: a failure of the IOCTL itself reaches the caller through
// ReadPassThrough as well.
void Send(TDeviceHandle handle, TTransportCall &call) {
    sptd::TPassThroughBuffer buf;
    sptd::BuildPassThrough(call, sptd::RequestSenseLength, buf);
    DWORD returned = 0;
    // The same buffer is input and output, so the driver's status and sense replace what was sent.
    // With no OVERLAPPED given, buf is not left behind for a request still running.
    const BOOL ok = DeviceIoControl(ToHandle(handle), IOCTL_SCSI_PASS_THROUGH_DIRECT, &buf,
                                    sizeof buf, &buf, sizeof buf, &returned, nullptr);
    // Read straight after the IOCTL, and only if it failed: after a success GetLastError may still
    // hold an older error.
    const int error = ok ? 0 : static_cast<int>(GetLastError());
    sptd::ReadPassThrough(buf, ok != FALSE, error, call);
}

bool Close(TDeviceHandle handle) { return CloseHandle(ToHandle(handle)) != FALSE; }

// The driver is asked through the handle, so the path is not needed here. The three outputs stay
// untouched on False.
bool QueryAddress(const char *, TDeviceHandle handle, uint8_t *hostAdapter, uint8_t *target,
                  uint8_t *lun) {
    SCSI_ADDRESS address = {};
    DWORD returned = 0;
    if (!DeviceIoControl(ToHandle(handle), IOCTL_SCSI_GET_ADDRESS, nullptr, 0, &address,
                         sizeof address, &returned, nullptr))
        return false;
    *hostAdapter = address.PortNumber;
    *target = address.TargetId;
    *lun = address.Lun;
    return true;
}

// Another opener's access or share mode conflicts with the one asked for.
bool IsBusyError(int osError) { return static_cast<DWORD>(osError) == ERROR_SHARING_VIOLATION; }

// The common errors get fixed short texts in the same style as the Linux ones; the others use the
// system's message, and a number stands in if there is none.
std::string ErrorText(int osError) {
    switch (static_cast<DWORD>(osError)) {
    case ERROR_ACCESS_DENIED: return "permission denied";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "no such device";
    case ERROR_SHARING_VIOLATION: return "device or resource busy";
    default: break;
    }
    char text[256] = {};
    // IGNORE_INSERTS leaves placeholders such as %1 as they are, since no arguments are passed for
    // them. On failure n is 0 and the line below is empty.
    const DWORD n =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(osError), 0, text, sizeof text, nullptr);
    std::string line(text, n);
    // System messages usually end in a full stop and a line break: "The handle is invalid.\r\n"
    // becomes "The handle is invalid", fit for use inside a longer line.
    while (!line.empty() &&
           (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '.'))
        line.pop_back();
    return line.empty() ? "error " + std::to_string(osError) : line;
}

} // namespace os
