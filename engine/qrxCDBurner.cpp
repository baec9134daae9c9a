#include "qrxCDBurner.h"

#include "burn_checks.h"
#include "image_file.h"
#include "job_timing.h"
#include "qrxCache.h"
#include "write_thread.h"

void TJobThreads::Join() {
    if (Cache.joinable())
        Cache.join();
    if (Write.joinable())
        Write.join();
}

void SetCacheBytes(TBurnContext &ctx, int32_t bytes) {
    ctx.CacheBytes = bytes < MinCacheBytes ? MinCacheBytes : bytes;
}

int32_t SectorsOf(int64_t bytes) {
    return bytes <= 0 ? 0 : int32_t((bytes + SectorSize - 1) / SectorSize);
}

bool StartImageBurn(TBurnContext &ctx, TSCSIDevice &dev, const char *fileName,
                    const TWriteDoneEvent &handler) {
    // The one place where a job's pending error and abort request are cleared: whatever
    // happens from here on belongs to this burn.
    ctx.AbortRequested = false;
    ctx.ErrorCode = beNone;
    ctx.TotalSectors = 0;
    ctx.ImageFile = OpenImageFile(fileName);
    if (!ctx.ImageFile) {
        ctx.ErrorCode = beOpenFile;
        return false;
    }
    dev.DiscType = GetDiscType(dev);
    if (!CheckBeforeBurn(ctx, dev, ImageFileSize(ctx.ImageFile))) {
        CloseImageFile(ctx.ImageFile);
        return false;
    }
    return StartBurnJob(ctx, dev, handler);
}

bool StartBurnJob(TBurnContext &ctx, TSCSIDevice &dev, const TWriteDoneEvent &handler) {
    ctx.Threads.Join();
    ResetThroughput(dev);
    ctx.WriteDoneHandler = handler;
    ctx.MinBufferFill = -1;
    ctx.FailedSense = {};
    TCacheThread::Create(ctx);
    while (!ctx.CacheReady)
        JobSleep(waits::PollMs);
    TWriteThread::Create(ctx, dev);
    return true;
}
