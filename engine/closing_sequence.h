// How each disc type is closed after its data: close track, close session or finalize, with
// the waits for a drive that is still busy writing.
#pragma once
#include "scsi/qrxSCSILib.h"

#include <cstdint>

// The closing sequence of a disc type; s is the number of sessions the disc had before.
void RunClosingSequence(TSCSIDevice &dev, uint8_t discType, uint8_t s);
// Repeats READ DISC INFORMATION (42 bytes) while the drive answers "not ready" (ASC 04h).
void WaitWhileNotReady(TSCSIDevice &dev, bool sleepFirst);
