/*
 * Copies the context's atomic counters one by one, so figures read mid-burn may mix moments.
 */
#include "burn_figures.h"

#include <chrono>

TBurnFigures BurnFigures(const TBurnContext &ctx) {
    TBurnFigures f;
    f.Bytes = ctx.WrittenSectors.load() * SectorSize;
    int64_t first = ctx.FirstWriteNs, last = ctx.LastWriteNs;
    // Otherwise Seconds stays 0, for which BytesPerSecond gives 0.
    if (first != 0 && last > first)
        f.Seconds = double(last - first) / 1e9;
    f.MinBufferFill = ctx.MinBufferFill;
    return f;
}

int64_t SteadyNanoseconds() {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
}
