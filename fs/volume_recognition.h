// The volume recognition sequence of a session (ECMA-167 2/8.3): the descriptors from the
// session's sector 16 on that say which file systems it holds beside ISO 9660.
#pragma once
#include "scsi/qrxSCSILib.h"

#include <cstdint>

// True when the session that starts at the sector holds a UDF volume: an NSR descriptor
// inside the extended area (BEA01 ... TEA01) of its recognition sequence.
bool SessionHasUdf(TSCSIDevice &dev, uint32_t sessionStart);
