// The read-ahead cache: a thread that reads the image into a bounded FIFO of 64 KiB blocks,
// and TakeBlock, the writer's half of the hand-over.
#pragma once
#include "burn_context.h"

class TCacheThread {
  public:
    // Sets the cache up for the context and starts the thread (kept in ctx.Threads.Cache).
    static void Create(TBurnContext &ctx);

  private:
    explicit TCacheThread(TBurnContext &ctx) : Context(ctx) {}
    void Execute();
    void ReadImage(int64_t remaining);
    bool QueueBlock(int32_t n);
    uint8_t *FreeBlock();
    bool WaitWhileFull();
    void WaitUntilTaken();
    void StopOnAbort();
    void OnTerminate();
    TBurnContext &Context;
};

// Moves the oldest block into `block` (a block the writer passes in is kept for reuse) and
// returns its length in bytes; 0 when the writer must stop; -1 when no block is ready yet.
// The writer may pad the block up to 64 KiB.
int32_t TakeBlock(TBurnContext &ctx, uint8_t *&block);
// Waits until a few blocks are queued (or all that is left), the data ends or the job is
// aborted, or at most waits::WriterIdleMs.
void WaitForBlock(TBurnContext &ctx);
// Waits until the cache thread is ready for the writer, without a bound: it reads the image
// until the cache is full, the image ends or the job stops.
void WaitForCacheReady(TBurnContext &ctx);
// Waits until the cache thread has finished.
void WaitForCacheFinished(TBurnContext &ctx);
