// The read-ahead cache: a thread that reads the burn's source (the image) into a bounded FIFO
// of 64 KiB blocks, and TakeBlock, the writer's half of the hand-over.
#pragma once
#include "burn_context.h"
#include "digest_pipe.h"

#include <memory>
#include <string>
#include <utility>

class TCacheThread {
  public:
    // Sets the cache up for the context and starts the thread (kept in ctx.Threads.Cache),
    // which takes ctx.Source over.
    static void Create(TBurnContext &ctx);

  private:
    TCacheThread(TBurnContext &ctx, std::shared_ptr<TImageSource> source)
        : Context(ctx), Source(std::move(source)) {}
    void Execute();
    void ReadImage(int64_t remaining);
    bool QueueBlock(int32_t n, bool last);
    bool ReadBlock(uint8_t *data, int32_t n, bool last);
    size_t Read(void *buffer, size_t length, std::string *error);
    void FailRead(const std::string &error);
    uint8_t *FreeBlock();
    bool WaitWhileFull();
    void WaitUntilTaken();
    void StopOnAbort();
    void OnTerminate();
    TBurnContext &Context;
    std::shared_ptr<TImageSource> Source;
    int64_t Delivered = 0;
    // Of the bytes delivered, without the last sector's padding; made once the size is known.
    std::unique_ptr<TDigestPipe> Digest;
};

// Moves the oldest block into `block` (a block the writer passes in is kept for reuse) and
// returns its length in bytes; 0 when the writer must stop; -1 when no block is ready yet.
// The writer may pad the block up to 64 KiB.
int32_t TakeBlock(TBurnContext &ctx, uint8_t *&block);
// Waits until a few blocks are queued (or all that is left), the data ends or the job is
// aborted, or at most waits::WriterIdleMs.
void WaitForBlock(TBurnContext &ctx);
// Waits until the cache thread is ready for the writer, without a bound: it reads the source
// until the cache is full, the data ends or the job stops.
void WaitForCacheReady(TBurnContext &ctx);
// Waits until the cache thread has finished.
void WaitForCacheFinished(TBurnContext &ctx);
