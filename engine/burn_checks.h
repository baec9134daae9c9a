// What is checked before a burn starts, so that no disc is wasted by a mistake that can be
// seen in advance: a drive that the system or another program holds (a mounted disc), no
// disc, a disc that cannot be written or already holds data the image cannot overwrite, an
// image larger than the disc, a test write the medium does not have.
#pragma once
#include "burn_context.h"
#include "scsi/qrxSCSILib.h"

// True when the image may be burned to the disc in the current drive (dev.DiscType holds
// its type). Otherwise sets the pending error with a one-line text and returns False.
bool CheckBeforeBurn(TBurnContext &ctx, TSCSIDevice &dev, int64_t imageBytes);
