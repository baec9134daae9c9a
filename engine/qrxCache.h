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
    bool WaitWhileFull();
    void StopOnAbort();
    void OnTerminate();
    TBurnContext &Context;
};

// The number of bytes now in WriteBuffer; 0 when the writer must stop; -1 when no block is
// ready yet.
int32_t TakeBlock(TBurnContext &ctx);
