// Filling the drive table: one entry per drive found, display names, and the drives that
// have no SCSI address placed after the addressed ones.
#pragma once
#include "os_backend.h"
#include "qrxSCSIDefs.h"

// Fills an entry from what the scan learned. The display name is
// "%d:%d:%d,%s: %s %s %s " from the address, the letter (the device path where there are no
// letters, "virtual" for the virtual recorder) and the INQUIRY vendor, product and revision
// with control characters turned into spaces (empty unless a CD/DVD device answered).
void FillDriveEntry(TDriveEntry &e, const TScanCandidate &c, uint8_t hostAdapter, uint8_t target,
                    uint8_t lun, uint8_t *inquiry, bool completed);

// The scan puts addressed drives at the front of the table and the others at the back
// (index 25, 24, ...). This moves the back entries, in the order they were found, after the
// front ones with host adapter numbers above every real one, and sets DriveCount.
void AppendBackEntries(TSCSIDevice &dev, int front, int back);
