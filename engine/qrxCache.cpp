// The read-ahead cache thread and the writer's side of the block hand-over.
#include "qrxCache.h"

#include "burn_status.h"
#include "image_file.h"
#include "job_timing.h"
#include "thread_priority.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
int32_t RoundUpToSector(int32_t n) { return (n + SectorSize - 1) / SectorSize * SectorSize; }

TCacheBlock &BlockAt(TBurnContext &ctx, int32_t position) {
    return ctx.BlockTable[(ctx.BlockHead + position) % BlockTableSize];
}
} // namespace

void TCacheThread::Create(TBurnContext &ctx) {
    ctx.BlockLimit = std::clamp(ctx.CacheBytes / CacheBlockSize, 1, BlockTableSize);
    ctx.CacheReady = false;
    ctx.PendingSectors = ctx.TotalSectors.load();
    ctx.VerifyTotalSectors = 0;
    ctx.CacheFinished = false;
    std::unique_ptr<TCacheThread> thread(new TCacheThread(ctx));
    ctx.Threads.Cache = std::thread([thread = std::move(thread)] {
        LowerThreadPriority();
        thread->Execute();
        thread->OnTerminate();
    });
    ctx.CacheThreadId = ctx.Threads.Cache.get_id();
}

void TCacheThread::Execute() {
    TBurnContext &c = Context;
    c.VerifyTotalSectors = 0;
    c.QueuedBlocks = 0;
    c.CachedBytes = 0;
    c.BlockHead = 0;
    c.EndOfData = false;
    JobSleep(waits::ReaderFullMs);

    int64_t size = ImageFileSize(c.ImageFile);
    if (size < 0) {
        int32_t none = beNone;
        c.ErrorCode.compare_exchange_strong(none, beReadFile);
        StopOnAbort();
        return;
    }
    c.TotalSectors = SectorsOf(size);
    c.PendingSectors = c.TotalSectors.load();
    ReadImage(size);
}

void TCacheThread::ReadImage(int64_t remaining) {
    TBurnContext &c = Context;
    while (remaining > 0) {
        if (c.AbortRequested)
            return StopOnAbort();
        int32_t n = int32_t(std::min<int64_t>(remaining, CacheBlockSize));
        if (!QueueBlock(n))
            return StopOnAbort();
        remaining -= n;
        if (!WaitWhileFull())
            return StopOnAbort();
    }
    CloseImageFile(c.ImageFile);
    c.CacheReady = true;
    while (c.PendingSectors > 0) {
        if (c.AbortRequested) {
            std::lock_guard<std::mutex> guard(*c.Lock);
            c.EndOfData = true;
            c.CacheFinished = true;
            return;
        }
        JobSleep(waits::PollMs);
    }
    c.EndOfData = true;
    JobSleep(waits::CacheLingerMs);
    c.CacheFinished = true;
}

// Reads the next n bytes into a new block at the tail of the queue. A failed or short read
// queues nothing: the job stops with the image read error, and nothing after the bad
// block reaches the disc. A last sector that the image fills only in part goes out padded
// with zeros.
bool TCacheThread::QueueBlock(int32_t n) {
    TBurnContext &c = Context;
    while (c.WriterTaking)
        JobSleep(waits::HandOverMs);
    std::lock_guard<std::mutex> guard(*c.Lock);
    c.ReaderAdding = true;
    size_t got = ReadImageFile(c.ImageFile, c.ReadBuffer, size_t(n));
    bool ok = got == size_t(n);
    if (ok) {
        TCacheBlock &block = BlockAt(c, c.QueuedBlocks);
        block.Data = std::make_unique<uint8_t[]>(CacheBlockSize);
        std::memcpy(block.Data.get(), c.ReadBuffer, size_t(n));
        block.Length = RoundUpToSector(n);
        c.CachedBytes += block.Length;
        ++c.QueuedBlocks;
    } else {
        int32_t none = beNone;
        c.ErrorCode.compare_exchange_strong(none, beReadFile);
        c.AbortRequested = true;
    }
    c.ReaderAdding = false;
    return ok;
}

// False when the job was aborted while the cache was full.
bool TCacheThread::WaitWhileFull() {
    TBurnContext &c = Context;
    while (c.QueuedBlocks >= c.BlockLimit) {
        c.CacheReady = true;
        JobSleep(waits::ReaderFullMs);
        if (c.AbortRequested)
            return false;
    }
    return true;
}

void TCacheThread::StopOnAbort() {
    TBurnContext &c = Context;
    {
        std::lock_guard<std::mutex> guard(*c.Lock);
        c.EndOfData = true;
    }
    CloseImageFile(c.ImageFile);
    // The burn start waits for the cache; an abort during the fill must release it too.
    c.CacheReady = true;
}

void TCacheThread::OnTerminate() {
    TBurnContext &c = Context;
    std::lock_guard<std::mutex> guard(*c.Lock);
    for (int32_t i = 0; i < c.QueuedBlocks; ++i) {
        BlockAt(c, i).Data.reset();
        BlockAt(c, i).Length = 0;
    }
    c.QueuedBlocks = 0;
    c.CachedBytes = 0;
    c.CacheFinished = true;
}

int32_t TakeBlock(TBurnContext &c) {
    // An abort stops the writer at the next block, not only once the reader has seen it
    // (up to a poll later, and every queued block could be written by then).
    if (c.PendingSectors == 0 || c.EndOfData || c.AbortRequested)
        return 0;
    if (c.QueuedBlocks == 0)
        return -1;
    while (c.ReaderAdding) {
        JobSleep(waits::HandOverMs);
        if (c.AbortRequested)
            return 0;
    }
    std::lock_guard<std::mutex> guard(*c.Lock);
    c.WriterTaking = true;
    if (c.QueuedBlocks == 0) {
        c.WriterTaking = false;
        return c.EndOfData ? 0 : -1;
    }
    TCacheBlock &head = c.BlockTable[c.BlockHead];
    int32_t n = head.Length;
    std::memcpy(c.WriteBuffer, head.Data.get(), size_t(n));
    head.Data.reset();
    head.Length = 0;
    c.BlockHead = (c.BlockHead + 1) % BlockTableSize;
    c.CachedBytes -= n;
    c.PendingSectors -= SectorsOf(n);
    --c.QueuedBlocks;
    c.WriterTaking = false;
    return n;
}
