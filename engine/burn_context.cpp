// The burn context's own helpers: the job threads, the cache size and sector counts.
#include "burn_context.h"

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
