// Transport call <-> pass-through buffer, without any OS call.
#include "sptd_translate.h"

#include <algorithm>
#include <cstring>

namespace sptd {

namespace {
// Converts a transport call into the buffer for the Windows pass-through ioctl and its answer back
// into the call. BuildPassThrough runs before the ioctl and ReadPassThrough after it, on the same
// call and buffer, because the residual compares the length asked for with the one written back.
// The data itself is not copied: the buffer carries the caller's pointer, which must stay valid
// until the ioctl returns.
uint8_t DataInOf(TDataDirection direction) {
    switch (direction) {
    case TDataDirection::In: return DataIn;
    case TDataDirection::Out: return DataOut;
    case TDataDirection::None: break;
    }
    return DataUnspecified;
}
} // namespace

void BuildPassThrough(const TTransportCall &call, uint8_t senseLength, TPassThroughBuffer &buf) {
    std::memset(&buf, 0, sizeof buf);
    TPassThroughDirect &s = buf.Sptd;
    s.Length = sizeof(TPassThroughDirect);
    s.CdbLength = std::min<uint8_t>(call.CdbLength, sizeof s.Cdb);
    // Capped to the sense array: a request for 40 bytes becomes 32.
    s.SenseInfoLength = std::min<uint8_t>(senseLength, sizeof buf.Sense);
    s.DataIn = DataInOf(call.Direction);
    s.DataTransferLength = call.DataLength;
    s.TimeOutValue = call.TimeoutSeconds;
    s.DataBuffer = call.Data;
    s.SenseInfoOffset = SenseAreaOffset;
    if (call.Cdb != nullptr)
        std::memcpy(s.Cdb, call.Cdb, s.CdbLength);
}

void ReadPassThrough(const TPassThroughBuffer &buf, bool ioctlSucceeded, int osError,
                     TTransportCall &call) {
    // Cleared before the failure return, so a failed ioctl leaves no status or sense from an
    // earlier use of the call.
    std::memset(call.Sense, 0, sizeof call.Sense);
    call.SenseLength = 0;
    call.ScsiStatus = 0;
    call.Residual = 0;
    call.Delivered = ioctlSucceeded;
    call.OsError = ioctlSucceeded ? 0 : osError;
    if (!ioctlSucceeded)
        return;
    const TPassThroughDirect &s = buf.Sptd;
    call.ScsiStatus = s.ScsiStatus;
    // On return SenseInfoLength holds what the driver filled in, at most what was asked for.
    call.SenseLength = std::min<uint8_t>(s.SenseInfoLength, sizeof buf.Sense);
    std::memcpy(call.Sense, buf.Sense, call.SenseLength);
    // Asking for 2048 bytes and getting 512 leaves a residual of 1536; the test keeps the unsigned
    // subtraction from wrapping.
    if (s.DataTransferLength < call.DataLength)
        call.Residual = call.DataLength - s.DataTransferLength;
}

} // namespace sptd
