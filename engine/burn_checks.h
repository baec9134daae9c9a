// What is checked before a burn starts, so that no disc is wasted by a mistake that can be
// seen in advance: a drive that the system or another program holds (a mounted disc),
// seen in advance: no disc, a disc that cannot be written or already holds data the image
// cannot overwrite, an image larger than the disc, a test write the medium does not have.
#pragma once
#include "qrxCDBurner.h"

// True when the image may be burned to the disc in the current drive (dev.DiscType holds
// its type). Otherwise sets the pending error with a one-line text and returns False.
bool CheckBeforeBurn(TBurnContext &ctx, TSCSIDevice &dev, int64_t imageBytes);

// Whether the disc type is written once (sequential or random), rewritable in place, or
// read-only.
bool IsWriteOnce(uint8_t discType);
bool IsOverwritable(uint8_t discType);
bool IsReadOnly(uint8_t discType);
bool HasTestWrite(uint8_t discType);
