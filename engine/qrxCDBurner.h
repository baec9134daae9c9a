// The job starts of the burn: the image burn and the burn job over a prepared context.
#pragma once
#include "burn_context.h"
#include "scsi/qrxSCSILib.h"

bool StartImageBurn(TBurnContext &ctx, TSCSIDevice &dev, const char *fileName,
                    const TWriteDoneEvent &handler);
bool StartBurnJob(TBurnContext &ctx, TSCSIDevice &dev, const TWriteDoneEvent &handler);
