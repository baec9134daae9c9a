// Transport call <-> sg_io_hdr_t for the Linux SG_IO backend, without any OS call.
#include "sg_translate.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// Host and driver bytes of the Linux SCSI midlayer as reported in sg_io_hdr_t.
constexpr unsigned DidTimeOut = 0x03;
constexpr unsigned DriverTimeout = 0x06;
// The driver byte carries DRIVER_SENSE (08h, "sense is valid") beside its error code in the
// low three bits; a CHECK CONDITION arrives with it set, and only the code is a fault.
constexpr unsigned DriverErrorMask = 0x07;

int DirectionOf(const TTransportCall &call) {
    if (call.Data == nullptr || call.DataLength == 0)
        return SG_DXFER_NONE;
    switch (call.Direction) {
    case TDataDirection::In: return SG_DXFER_FROM_DEV;
    case TDataDirection::Out: return SG_DXFER_TO_DEV;
    case TDataDirection::None: break;
    }
    return SG_DXFER_NONE;
}

void MarkUndelivered(TTransportCall &call, int osError) {
    call.Delivered = false;
    call.ScsiStatus = 0;
    std::memset(call.Sense, 0, sizeof call.Sense);
    call.SenseLength = 0;
    call.Residual = 0;
    call.OsError = osError;
}

} // namespace

unsigned int SgTimeoutMs(uint32_t seconds) {
    constexpr uint64_t limit = UINT_MAX;
    return static_cast<unsigned int>(std::min<uint64_t>(uint64_t{seconds} * 1000u, limit));
}

void SgBuildRequest(const TTransportCall &call, TSgRequest &request) {
    std::memset(&request, 0, sizeof request);
    sg_io_hdr_t &h = request.Header;
    h.interface_id = 'S';
    h.dxfer_direction = DirectionOf(call);
    h.cmd_len = call.CdbLength;
    h.mx_sb_len = sizeof request.Sense;
    if (h.dxfer_direction != SG_DXFER_NONE) {
        h.dxfer_len = call.DataLength;
        h.dxferp = call.Data;
    }
    // The kernel only reads the CDB; the header's field is not const-qualified.
    h.cmdp = const_cast<unsigned char *>(call.Cdb);
    h.sbp = request.Sense;
    h.timeout = SgTimeoutMs(call.TimeoutSeconds);
}

void SgCompleteCall(const TSgRequest &request, int ioctlResult, int ioctlErrno,
                    TTransportCall &call) {
    const sg_io_hdr_t &h = request.Header;
    if (ioctlResult < 0) {
        MarkUndelivered(call, ioctlErrno);
        return;
    }
    const unsigned host = h.host_status;
    const unsigned driverError = h.driver_status & DriverErrorMask;
    if (h.status == 0 && (host != 0 || driverError != 0)) {
        // The command did not complete at the target: no status, no sense worth keeping.
        const bool timedOut = host == DidTimeOut || driverError == DriverTimeout;
        MarkUndelivered(call, timedOut ? ETIMEDOUT : EIO);
        return;
    }
    call.Delivered = true;
    call.OsError = 0;
    call.ScsiStatus = h.status;
    const size_t senseLength = std::min<size_t>(h.sb_len_wr, sizeof call.Sense);
    std::memset(call.Sense, 0, sizeof call.Sense);
    std::memcpy(call.Sense, request.Sense, senseLength);
    call.SenseLength = static_cast<uint8_t>(senseLength);
    const uint32_t resid = h.resid > 0 ? static_cast<uint32_t>(h.resid) : 0;
    call.Residual = std::min(resid, h.dxfer_len);
}
