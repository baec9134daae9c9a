// The verify job: reads the disc back on a thread of its own, compares it with an image or
// proves the imported files readable, and reports the end with message 1127.
#pragma once
#include "burn_context.h"
#include "image_source.h"
#include "scsi/qrxSCSILib.h"

// Starts reading back every file of the imported tree; always True. The run stops at the
// first sector that cannot be read and reports that file's index in the file table.
bool StartVerify(TBurnContext &ctx, TSCSIDevice &dev, const TVerifyDoneEvent &handler);
// Starts comparing the disc from sector 0 with the image file; the run stops at the first
// sector that differs or cannot be read. False when the file cannot be opened or is empty
// (the pending error says so); no job is started then.
bool StartImageVerify(TBurnContext &ctx, TSCSIDevice &dev, const char *fileName,
                      const TVerifyDoneEvent &handler);
// As StartImageVerify, comparing the disc from sector `start` on with what the source delivers.
bool StartSourceVerify(TBurnContext &ctx, TSCSIDevice &dev, std::shared_ptr<TImageSource> source,
                       uint32_t start, const TVerifyDoneEvent &handler);
// Reads the disc from sector 0 over `bytes` (the last sector cut there) for its SHA-256 alone;
// the run stops at the first sector that cannot be read. False for no bytes (the pending error
// says so); no job is started then.
bool StartDigestVerify(TBurnContext &ctx, TSCSIDevice &dev, int64_t bytes,
                       const TVerifyDoneEvent &handler);
