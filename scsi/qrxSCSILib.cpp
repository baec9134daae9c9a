// The command transport: every SCSI command reaches the current drive through here.
#include "qrxSCSILib.h"

#include "command_trace.h"
#include "os_backend.h"
#include "transport.h"

#include <algorithm>
#include <cstring>

namespace {
// Runs a SCSI request against one drive and leaves its outcome in the device record.
// ExecuteCommand fills in the address and picks the pass-through or the ASPI route; from the
// request's status and sense it then sets the record's busy, completed and sense fields. LastSense
// and LastOutcome read only that record, so call them before another command overwrites it. The
// pass-through route opens the handle on demand and can keep it between commands.
TDataDirection DirectionOf(uint8_t flags) {
    if (flags & SRB_DIR_IN)
        return TDataDirection::In;
    if (flags & SRB_DIR_OUT)
        return TDataDirection::Out;
    return TDataDirection::None;
}

bool HandleIsOpen(TDeviceHandle h) { return h != InvalidDeviceHandle && h != 0; }

// A reply shorter than the transfer length leaves the rest of the buffer as it was: zeroed,
// no decoder can take an earlier reply's bytes for this one's.
void ClearUntransferred(const TTransportCall &call) {
    if (call.Direction != TDataDirection::In || call.Data == nullptr || call.Residual == 0)
        return;
    // With DataLength 36 and Residual 30 the last 30 bytes, from offset 6, are cleared. The cap
    // keeps a residual larger than the buffer from moving the start before it.
    uint32_t missing = std::min(call.Residual, call.DataLength);
    std::memset(static_cast<uint8_t *>(call.Data) + (call.DataLength - missing), 0, missing);
}

} // namespace

uint8_t ExecutePassThrough(TSCSIDevice &dev, TSCSIRequest &req) {
    TTransportCall call;
    call.Cdb = req.CDB;
    call.CdbLength = req.CDBLen;
    call.Direction = DirectionOf(req.Flags);
    call.Data = req.BufPointer;
    call.DataLength = req.BufLen;
    call.TimeoutSeconds = PassThroughTimeoutSeconds;

    int openError = 0;
    // A handle left open by an earlier command is reused; 0 counts as closed just like the invalid
    // value.
    if (!HandleIsOpen(dev.Handle))
        TransportOpenDevice(dev.DevicePath, &dev.Handle, &openError, dev.ExclusiveUse);
    if (HandleIsOpen(dev.Handle))
        TransportSend(dev.DevicePath, dev.Handle, call);
    else
        call.OsError = openError;

    dev.TransportFailed = !call.Delivered;
    dev.TransportError = call.Delivered ? 0 : call.OsError;
    // Written only for a non-zero host error, so a later clean command does not erase the last one
    // recorded.
    if (call.Delivered && call.HostError != 0) {
        dev.HostTask = call.HostTask;
        dev.HostError = call.HostError;
    }
    if (call.Delivered && call.ScsiStatus == StatusGood) {
        ClearUntransferred(call);
        req.Status = SS_COMP;
    } else {
        req.Status = SS_ERR;
        std::memcpy(req.SenseArea, call.Sense, 24);
        req.TargStat = call.ScsiStatus;
    }
    // The handle is given up only when the close succeeds; otherwise it stays in the record and
    // the next command uses it again.
    if (dev.CloseAfterCommand && HandleIsOpen(dev.Handle) &&
        TransportClose(dev.DevicePath, dev.Handle))
        dev.Handle = InvalidDeviceHandle;
    TraceCommand(req, call.Delivered);
    return req.Status;
}

uint8_t ExecuteCommand(TSCSIDevice &dev, TSCSIRequest &req) {
    // Refused before either route is tried: the request fails, while the record's sense and
    // transport fields keep their earlier values.
    if (!dev.Initialized || dev.HostAdapter == 255 || dev.Target == 255) {
        dev.CommandCompleted = false;
        req.Status = SS_ERR;
        return SS_ERR;
    }
    req.HaId = dev.HostAdapter;
    req.Target = dev.Target;
    req.Lun = dev.Lun;
    req.SenseLen = 24;
    req.Cmd = SC_EXEC_SCSI_CMD;

    uint32_t result;
    if (dev.UseSPTI) {
        result = ExecutePassThrough(dev, req);
    } else {
        result = aspi::Execute(req);
        dev.TransportFailed = false;
        TraceCommand(req, true);
    }
    // TargStat counts only for a failed command, because the pass-through route does not write it
    // on success.
    dev.TargetBusy = result != SS_PENDING && result != SS_COMP && req.TargStat == StatusBusy;
    dev.CommandCompleted = req.Status == SS_COMP;
    std::memcpy(dev.Sense, req.SenseArea, sizeof dev.Sense);
    // ASC goes in the high byte and ASCQ in the low one: 3Ah and 02h give 3A02h. A zero ASC leaves
    // the previous code standing.
    if (TSenseCode sense = LastSense(dev); sense.Asc != 0)
        dev.LastSenseCode = uint16_t(sense.Asc << 8 | sense.Ascq);
    return req.Status;
}

// Probes by opening the drive exclusively and closing it at once. False can also mean that the
// open failed for a reason other than busy; osError, written only on a failed open, tells the two
// apart.
bool IsDeviceInUse(TSCSIDevice &dev, int *osError) {
    CloseDevice(dev);
    TDeviceHandle h = InvalidDeviceHandle;
    int err = 0;
    if (TransportOpenDevice(dev.DevicePath, &h, &err, true)) {
        TransportClose(dev.DevicePath, h);
        return false;
    }
    if (osError)
        *osError = err;
    return TransportIsBusyError(err);
}

TSenseCode LastSense(const TSCSIDevice &dev) { return DecodeSense(dev.Sense, sizeof dev.Sense); }

// The record keeps whether the target said BUSY, not its status byte: any other failure is
// classed by its sense.
TOutcome LastOutcome(const TSCSIDevice &dev) {
    uint8_t status = dev.CommandCompleted ? StatusGood
                     : dev.TargetBusy     ? StatusBusy
                                          : StatusCheckCondition;
    return ClassifyOutcome(!dev.TransportFailed, status, LastSense(dev));
}

// Forgets the handle whatever the close returns, so a second call does nothing and the next
// pass-through command opens the drive afresh.
void CloseDevice(TSCSIDevice &dev) {
    if (dev.Handle != InvalidDeviceHandle && dev.Handle != 0)
        TransportClose(dev.DevicePath, dev.Handle);
    dev.Handle = InvalidDeviceHandle;
}
