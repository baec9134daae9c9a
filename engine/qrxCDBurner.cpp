// The burn start: the source (the image file unless the caller hands one) checked, the checks
// before a burn, then the cache and write threads.
#include "qrxCDBurner.h"

#include "burn_checks.h"
#include "burn_status.h"
#include "image_file.h"
#include "image_file_source.h"
#include "qrxCache.h"
#include "write_thread.h"

#include <utility>

namespace {
// An empty image or source starts no job, nor one that the disc in the drive cannot take.
bool AdmitBurn(TBurnContext &ctx, TSCSIDevice &dev, int64_t bytes, uint32_t start,
               std::shared_ptr<const TInPlaceGrowth> growth) {
    if (bytes == 0) {
        ctx.ErrorCode = beEmptyImage;
        return false;
    }
    ctx.StartLba = start;
    ctx.Growth = std::move(growth);
    dev.DiscType = GetDiscType(dev);
    return CheckBeforeBurn(ctx, dev, bytes, start);
}
} // namespace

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
    if (!AdmitBurn(ctx, dev, ImageFileSize(ctx.ImageFile), 0, nullptr)) {
        CloseImageFile(ctx.ImageFile);
        return false;
    }
    ctx.Source = std::make_shared<TImageFileSource>(std::exchange(ctx.ImageFile, nullptr),
                                                    std::string(fileName));
    return StartBurnJob(ctx, dev, handler);
}

// A source that cannot tell its size is refused as an image that cannot be opened.
bool StartSourceBurn(TBurnContext &ctx, TSCSIDevice &dev, std::shared_ptr<TImageSource> source,
                     const TWriteDoneEvent &handler) {
    TakeJobCommand(ctx);
    ctx.TotalSectors = 0;
    if (!source || source->Size() < 0) {
        ctx.ErrorCode = beOpenFile;
        if (source)
            source->Close();
        return false;
    }
    if (!AdmitBurn(ctx, dev, source->Size(), source->StartSector(), source->Growth())) {
        source->Close();
        return false;
    }
    ctx.Source = std::move(source);
    return StartBurnJob(ctx, dev, handler);
}

bool StartBurnJob(TBurnContext &ctx, TSCSIDevice &dev, const TWriteDoneEvent &handler) {
    ctx.Threads.Join();
    ClearDigests(ctx);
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
