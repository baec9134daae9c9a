// The burn start: the image opened, the checks before a burn, then the cache and write threads.
#include "qrxCDBurner.h"

#include "burn_checks.h"
#include "burn_status.h"
#include "image_file.h"
#include "qrxCache.h"
#include "write_thread.h"

bool StartImageBurn(TBurnContext &ctx, TSCSIDevice &dev, const char *fileName,
                    const TWriteDoneEvent &handler) {
    // A pending error, and an abort from before the command, are not this burn's.
    TakeJobCommand(ctx);
    ctx.TotalSectors = 0;
    ctx.ImageFile = OpenImageFile(fileName);
    if (!ctx.ImageFile) {
        ctx.ErrorCode = beOpenFile;
        return false;
    }
    int64_t bytes = ImageFileSize(ctx.ImageFile);
    if (bytes == 0) {
        ctx.ErrorCode = beEmptyImage;
        CloseImageFile(ctx.ImageFile);
        return false;
    }
    dev.DiscType = GetDiscType(dev);
    if (!CheckBeforeBurn(ctx, dev, bytes)) {
        CloseImageFile(ctx.ImageFile);
        return false;
    }
    return StartBurnJob(ctx, dev, handler);
}

bool StartBurnJob(TBurnContext &ctx, TSCSIDevice &dev, const TWriteDoneEvent &handler) {
    ctx.Threads.Join();
    ctx.JobActive = true;
    ResetThroughput(dev);
    ctx.WriteDoneHandler = handler;
    ctx.MinBufferFill = -1;
    ctx.FirstWriteNs = 0;
    ctx.LastWriteNs = 0;
    ctx.FailedSense = {};
    TCacheThread::Create(ctx);
    WaitForCacheReady(ctx);
    TWriteThread::Create(ctx, dev);
    return true;
}
