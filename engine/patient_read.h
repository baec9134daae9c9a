// A READ (10) of a job that reads the disc back (verify, read to an image): the drive is
// given time, as the burn gives it, when it answers that it cannot read yet.
#pragma once
#include "scsi/qrxSCSILib.h"

#include <atomic>
#include <cstdint>
#include <string>

enum class TPatientRead { Done, Refused, NeverReady, Lost, Aborted };

// A busy drive, one still becoming ready (a disc just loaded or closed) and a unit attention
// (a disc change, a reset) are passing answers: the read is sent again, up to the bound. Any
// other answer refuses it; a command that reached no drive is Lost.
TPatientRead ReadPatiently(TSCSIDevice &dev, const std::atomic<bool> &abort, uint32_t lba,
                           uint16_t blocks, void *buffer);

// "Sector N could not be read: WHAT (SENSE)" from the drive's last answer, without a full stop.
std::string UnreadableSectorText(const TSCSIDevice &dev, uint32_t lba);
