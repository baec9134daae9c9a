// The read-ahead cache thread and the writer's side of the block hand-over.
//
// The source is read into a block outside the lock, so the writer can take a block while the
// next one is being read; under the lock a block only changes hands. Written blocks go back
// to the reader to be filled again: each byte is copied once from the source into a block and
// the drive is sent that block. The blocks are one allocation (TBlockArena) made at the start.
#include "qrxCache.h"

#include "burn_status.h"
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

// A full cache takes more only once it has drained to this many blocks, so that the reader
// wakes once per batch instead of once per block.
int32_t RefillMark(const TBurnContext &ctx) {
    return ctx.BlockLimit - std::max(1, ctx.BlockLimit / 4);
}

// A writer that found the cache empty goes on once a few blocks are queued (or all that is
// left): one wake-up per batch, not one per block, while the reader is the slower side.
int32_t WakeBatch(const TBurnContext &ctx) { return std::clamp(ctx.BlockLimit / 4, 1, 8); }

bool WriterMayGoOn(const TBurnContext &ctx) {
    bool allQueued = ctx.CachedBytes >= ctx.PendingSectors * SectorSize;
    return ctx.QueuedBlocks >= WakeBatch(ctx) || (ctx.QueuedBlocks > 0 && allQueued) ||
           ctx.EndOfData || ctx.AbortRequested;
}

// Sets a flag that a waiter tests, and wakes the waiters.
void Signal(TBurnContext &ctx, std::atomic<bool> &flag) {
    std::lock_guard<std::mutex> guard(*ctx.Lock);
    flag = true;
    ctx.CacheChanged.notify_all();
}
} // namespace

void TCacheThread::Create(TBurnContext &ctx) {
    ctx.BlockLimit = std::clamp(ctx.CacheBytes / CacheBlockSize, 1, BlockTableSize);
    // At most BlockLimit blocks are queued, one is being read and one written.
    ctx.CacheMemory = std::make_unique<TBlockArena>(ctx.BlockLimit + 2, CacheBlockSize);
    ctx.SpareBlocks.clear();
    for (int32_t i = ctx.CacheMemory->Count(); i-- > 0;)
        ctx.SpareBlocks.push_back(ctx.CacheMemory->Block(i));
    ctx.CacheReady = false;
    ctx.PendingSectors = ctx.TotalSectors.load();
    ctx.VerifyTotalSectors = 0;
    ctx.CacheFinished = false;
    std::unique_ptr<TCacheThread> thread(new TCacheThread(ctx, std::move(ctx.Source)));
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

    int64_t size = Source ? Source->Size() : -1;
    if (size < 0) {
        FailRead({});
        StopOnAbort();
        return;
    }
    c.TotalSectors = SectorsOf(size);
    c.PendingSectors = c.TotalSectors.load();
    Digest = std::make_unique<TDigestPipe>(size);
    ReadImage(size);
}

void TCacheThread::ReadImage(int64_t remaining) {
    TBurnContext &c = Context;
    while (remaining > 0) {
        if (c.AbortRequested)
            return StopOnAbort();
        int32_t n = int32_t(std::min<int64_t>(remaining, CacheBlockSize));
        if (!QueueBlock(n, n == remaining))
            return StopOnAbort();
        remaining -= n;
        if (!WaitWhileFull())
            return StopOnAbort();
    }
    StoreDigest(c, &TBurnContext::ImageSha256, Digest->Finish());
    Source->Close();
    Signal(c, c.CacheReady);
    WaitUntilTaken();
}

// Reads the next n bytes into a block and queues it at the tail. A failed or short read
// queues nothing: the job stops with the source's read error, and nothing after the bad
// block reaches the disc. A last sector that the source fills only in part goes out padded
// with zeros.
bool TCacheThread::QueueBlock(int32_t n, bool last) {
    TBurnContext &c = Context;
    uint8_t *data = FreeBlock();
    if (!data)
        KeepFirstError(c, beReadFile);
    if (!data || !ReadBlock(data, n, last)) {
        c.AbortRequested = true;
        return false;
    }
    Digest->Add(data, size_t(n));
    int32_t length = RoundUpToSector(n);
    std::memset(data + n, 0, size_t(length - n));
    std::lock_guard<std::mutex> guard(*c.Lock);
    TCacheBlock &block = BlockAt(c, c.QueuedBlocks);
    block.Data = data;
    block.Length = length;
    c.CachedBytes += length;
    ++c.QueuedBlocks;
    if (WriterMayGoOn(c))
        c.CacheChanged.notify_all();
    return true;
}

// The last block is queued only once the source has shown that it ends there: a source
// that goes on past its size must not leave a disc that looks complete.
bool TCacheThread::ReadBlock(uint8_t *data, int32_t n, bool last) {
    std::string error;
    bool whole = Read(data, size_t(n), &error) == size_t(n) && error.empty();
    if (whole && last) {
        uint8_t probe = 0;
        whole = Read(&probe, 1, &error) == 0 && error.empty();
    }
    if (!whole)
        FailRead(error);
    return whole;
}

size_t TCacheThread::Read(void *buffer, size_t length, std::string *error) {
    size_t n = Source->Read(buffer, length, error);
    Delivered += int64_t(n);
    return n;
}

// An empty text from the source: the image file's own error.
void TCacheThread::FailRead(const std::string &error) {
    TBurnContext &c = Context;
    std::string text = Source ? Source->FailureText(error, Delivered) : std::string();
    if (text.empty())
        KeepFirstError(c, beReadFile);
    else if (KeepFirstError(c, beSourceFailed))
        c.ErrorDetail = text;
}

// Null only if the blocks were miscounted: the job then stops as on a failed read.
uint8_t *TCacheThread::FreeBlock() {
    TBurnContext &c = Context;
    std::lock_guard<std::mutex> guard(*c.Lock);
    if (c.SpareBlocks.empty())
        return nullptr;
    uint8_t *block = c.SpareBlocks.back();
    c.SpareBlocks.pop_back();
    return block;
}

// False when the job was aborted while the cache was full.
bool TCacheThread::WaitWhileFull() {
    TBurnContext &c = Context;
    std::unique_lock<std::mutex> lock(*c.Lock);
    if (c.QueuedBlocks < c.BlockLimit)
        return true;
    c.CacheReady = true;
    c.CacheChanged.notify_all();
    while (c.QueuedBlocks > RefillMark(c)) {
        if (c.AbortRequested)
            return false;
        c.CacheChanged.wait_for(lock, JobWaitTime(waits::ReaderFullMs));
    }
    return !c.AbortRequested;
}

// After the last read: the data ends once the writer has taken every block, or at an abort.
void TCacheThread::WaitUntilTaken() {
    TBurnContext &c = Context;
    std::unique_lock<std::mutex> lock(*c.Lock);
    while (c.PendingSectors > 0 && !c.AbortRequested)
        c.CacheChanged.wait_for(lock, JobWaitTime(waits::PollMs));
    c.EndOfData = true;
    c.CacheFinished = true;
    c.CacheChanged.notify_all();
}

void TCacheThread::StopOnAbort() {
    TBurnContext &c = Context;
    Signal(c, c.EndOfData);
    if (Source)
        Source->Close();
    // The burn start waits for the cache; an abort during the fill must release it too.
    Signal(c, c.CacheReady);
}

void TCacheThread::OnTerminate() {
    TBurnContext &c = Context;
    std::lock_guard<std::mutex> guard(*c.Lock);
    for (int32_t i = 0; i < c.QueuedBlocks; ++i) {
        BlockAt(c, i).Data = nullptr;
        BlockAt(c, i).Length = 0;
    }
    c.QueuedBlocks = 0;
    c.CachedBytes = 0;
    c.SpareBlocks.clear(); // the write thread frees the memory once it is done with its block
    c.CacheFinished = true;
    c.CacheChanged.notify_all();
}

int32_t TakeBlock(TBurnContext &c, uint8_t *&block) {
    // An abort stops the writer at the next block, not only once the reader has seen it
    // (up to a poll later, and every queued block could be written by then).
    if (c.PendingSectors == 0 || c.EndOfData || c.AbortRequested)
        return 0;
    std::lock_guard<std::mutex> guard(*c.Lock);
    if (block)
        c.SpareBlocks.push_back(block);
    block = nullptr;
    if (c.QueuedBlocks == 0)
        return c.EndOfData ? 0 : -1;
    TCacheBlock &head = c.BlockTable[c.BlockHead];
    int32_t n = head.Length;
    block = head.Data;
    head.Data = nullptr;
    head.Length = 0;
    c.BlockHead = (c.BlockHead + 1) % BlockTableSize;
    c.CachedBytes -= n;
    c.PendingSectors -= SectorsOf(n);
    --c.QueuedBlocks;
    if (c.QueuedBlocks == RefillMark(c) || c.PendingSectors == 0)
        c.CacheChanged.notify_all();
    return n;
}

void WaitForBlock(TBurnContext &c) {
    std::unique_lock<std::mutex> lock(*c.Lock);
    if (!WriterMayGoOn(c))
        c.CacheChanged.wait_for(lock, JobWaitTime(waits::WriterIdleMs));
}

void WaitForCacheReady(TBurnContext &c) {
    std::unique_lock<std::mutex> lock(*c.Lock);
    while (!c.CacheReady)
        c.CacheChanged.wait_for(lock, JobWaitTime(waits::PollMs));
}

void WaitForCacheFinished(TBurnContext &c) {
    std::unique_lock<std::mutex> lock(*c.Lock);
    while (!c.CacheFinished)
        c.CacheChanged.wait_for(lock, JobWaitTime(waits::PollMs));
}
