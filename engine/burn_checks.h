// What is checked before a burn starts, so that no disc is wasted by a mistake that can be
// seen in advance: a drive that the system or another program holds (a mounted disc), no
// disc, a disc that cannot be written or already holds data the image cannot overwrite, an
// image larger than the disc, a test write the medium does not have.
#pragma once
#include "burn_context.h"
#include "scsi/qrxSCSILib.h"

#include <string>

// True when the image may be burned to the disc in the current drive (dev.DiscType holds
// its type) from sector `start` on: 0 on a blank (or rewritable) disc, or the next writable
// address of an appendable write-once disc, where a new session begins. Otherwise sets the
// pending error with a one-line text and returns False.
bool CheckBeforeBurn(TBurnContext &ctx, TSCSIDevice &dev, int64_t imageBytes, uint32_t start = 0);
// True when the system (a mounted disc) or another program holds the drive, so that a job
// cannot have it to itself; then sets the pending error with its one-line text. Every job
// that writes asks this before it sends anything.
bool RefuseDriveInUse(TBurnContext &ctx, TSCSIDevice &dev);
// That text, with the system's reason for the refused open.
std::string DriveInUseText(int osError);
