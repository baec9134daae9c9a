// The outcome of one command, in the classes the jobs decide on: whether it reached the
// drive, and if so what the status and the sense say the drive meant.
#pragma once
#include "wire/sense.h"
#include "wire/transport_call.h"

#include <cstdint>

enum class TOutcome : uint8_t {
    ReachedNothing, // the OS call failed: no device, access lost, the drive vanished
    Good,
    Busy,          // status BUSY: the drive took nothing, the same command may go again
    NotReady,      // ASC 04h: not ready, or a format, long write or other operation runs
    BecomingReady, // 04h/01h: spinning up or loading
    UnitAttention, // the disc changed, a reset, a changed mode: the drive's state is new
    MediumError,   // the disc could not be read or written there
    Refused,       // illegal request, write protected, blank check: not as asked, not here
    Other,         // hardware error, aborted command, no sense, recovered error ...
};

// The status counts only for a command that was delivered; any status other than GOOD and
// BUSY is classed by the sense. ASC 04h is "not ready" whatever the key; a NOT READY key
// with another cause (no disc, for one) is Other: waiting does not make that drive ready.
TOutcome ClassifyOutcome(bool delivered, uint8_t status, TSenseCode sense);
// The same from what a transport backend or the virtual recorder filled in.
TOutcome ClassifyOutcome(const TTransportCall &call);
