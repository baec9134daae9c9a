// The erase job: blanks or formats a rewritable disc, or overwrites its start, on a thread of
// its own, and reports the end with message 1125.
#pragma once
#include "burn_context.h"
#include "scsi/qrxSCSILib.h"

// Starts the erase (quick: the short form) with the handler captured; always True.
bool StartErase(TBurnContext &ctx, TSCSIDevice &dev, bool quick, const TEraseDoneEvent &handler);
