// The burn context's own helpers: the job threads, the cache size and sector counts.
#include "burn_context.h"

#include <utility>

bool TJobThreads::Joinable() const {
    return Cache.joinable() || Write.joinable() || Erase.joinable() || Verify.joinable() ||
           Read.joinable();
}

void TJobThreads::Join() {
    for (std::thread *t : {&Cache, &Write, &Erase, &Verify, &Read})
        if (t->joinable())
            t->join();
}

// The flag is set after the clear: an abort between the two (a signal handler on this
// thread) stays pending.
void BeginJobCommand(TBurnContext &ctx) {
    if (ctx.CommandGiven)
        return;
    ctx.AbortRequested = false;
    ctx.CommandGiven = true;
}

void SetCacheBytes(TBurnContext &ctx, int32_t bytes) {
    ctx.CacheBytes = bytes < MinCacheBytes ? MinCacheBytes : bytes;
}

int64_t SectorsOf(int64_t bytes) { return bytes <= 0 ? 0 : (bytes + SectorSize - 1) / SectorSize; }

void StoreDigest(TBurnContext &ctx, TDigestField field, std::string hex) {
    std::lock_guard<std::mutex> guard(ctx.DigestLock);
    ctx.*field = std::move(hex);
}

std::string DigestOf(const TBurnContext &ctx, TDigestField field) {
    std::lock_guard<std::mutex> guard(ctx.DigestLock);
    return ctx.*field;
}

void ClearDigests(TBurnContext &ctx) {
    StoreDigest(ctx, &TBurnContext::ImageSha256, {});
    StoreDigest(ctx, &TBurnContext::DiscSha256, {});
}
