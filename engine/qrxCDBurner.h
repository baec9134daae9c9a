// The job starts of the burn: the image burn, the burn of a source the caller hands, and the
// burn job over a prepared context (ctx.Source set).
#pragma once
#include "burn_context.h"
#include "image_source.h"
#include "scsi/qrxSCSILib.h"

#include <memory>

bool StartImageBurn(TBurnContext &ctx, TSCSIDevice &dev, const char *fileName,
                    const TWriteDoneEvent &handler);
// As StartImageBurn, with the data read from source instead of an image file; the texts of
// its failures name what it reads (TImageSource::FailureText).
bool StartSourceBurn(TBurnContext &ctx, TSCSIDevice &dev, std::shared_ptr<TImageSource> source,
                     const TWriteDoneEvent &handler);
bool StartBurnJob(TBurnContext &ctx, TSCSIDevice &dev, const TWriteDoneEvent &handler);
