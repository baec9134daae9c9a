// The Windows pass-through request (IOCTL_SCSI_PASS_THROUGH_DIRECT) as our own record, and
// the pure translation between a transport call and it. Kept free of windows.h so that it
// builds and is tested on every OS; passthrough_windows.cpp checks it against the toolchain's
// <ntddscsi.h>.
#pragma once
#include "wire/transport_call.h"

#include <cstddef>
#include <cstdint>

namespace sptd {

// Values of DataIn (SCSI_IOCTL_DATA_OUT / _IN / _UNSPECIFIED).
constexpr uint8_t DataOut = 0;
constexpr uint8_t DataIn = 1;
constexpr uint8_t DataUnspecified = 2;

// Sense bytes the transport asks for and copies back into the request.
constexpr uint8_t RequestSenseLength = 24;

// SCSI_PASS_THROUGH_DIRECT, field for field, with the compiler's natural alignment as the
// platform's headers use it: 44 bytes with 32-bit pointers, 56 with 64-bit ones.
struct TPassThroughDirect {
    uint16_t Length;
    uint8_t ScsiStatus;
    uint8_t PathId;
    uint8_t TargetId;
    uint8_t Lun;
    uint8_t CdbLength;
    uint8_t SenseInfoLength;
    uint8_t DataIn;
    uint32_t DataTransferLength;
    uint32_t TimeOutValue;
    void *DataBuffer;
    uint32_t SenseInfoOffset;
    uint8_t Cdb[16];
};

// What goes to DeviceIoControl as both input and output: the structure, a filler and the
// sense area the driver fills at SenseInfoOffset.
struct TPassThroughBuffer {
    TPassThroughDirect Sptd;
    uint32_t Filler;
    uint8_t Sense[32];
};

constexpr uint32_t SenseAreaOffset = offsetof(TPassThroughBuffer, Sense);

#if INTPTR_MAX == INT32_MAX
static_assert(sizeof(TPassThroughDirect) == 44);
static_assert(offsetof(TPassThroughDirect, DataBuffer) == 20);
static_assert(offsetof(TPassThroughDirect, SenseInfoOffset) == 24);
static_assert(offsetof(TPassThroughDirect, Cdb) == 28);
static_assert(SenseAreaOffset == 48 && sizeof(TPassThroughBuffer) == 80);
#elif INTPTR_MAX == INT64_MAX
static_assert(sizeof(TPassThroughDirect) == 56);
static_assert(offsetof(TPassThroughDirect, DataBuffer) == 24);
static_assert(offsetof(TPassThroughDirect, SenseInfoOffset) == 32);
static_assert(offsetof(TPassThroughDirect, Cdb) == 36);
static_assert(SenseAreaOffset == 60 && sizeof(TPassThroughBuffer) == 96);
#endif
static_assert(offsetof(TPassThroughDirect, DataIn) == 8);
static_assert(offsetof(TPassThroughDirect, DataTransferLength) == 12);
static_assert(offsetof(TPassThroughDirect, TimeOutValue) == 16);

// Fills a zeroed buffer from the call: the device path selects the drive, so the address
// fields stay 0; only CdbLength bytes of the CDB are copied.
void BuildPassThrough(const TTransportCall &call, uint8_t senseLength, TPassThroughBuffer &buf);

// Takes the outcome back into the call. ioctlSucceeded is what DeviceIoControl returned and
// osError its GetLastError: when the call failed nothing in the buffer is trusted and the
// command counts as never delivered, with empty sense.
void ReadPassThrough(const TPassThroughBuffer &buf, bool ioctlSucceeded, int osError,
                     TTransportCall &call);

} // namespace sptd
