// What a burn measured of its writing, as the front ends and the benchmark report it.
#pragma once
#include "burn_context.h"

struct TBurnFigures {
    int64_t Bytes = 0;          // acknowledged by the drive
    double Seconds = 0;         // from the first WRITE sent until the drive buffer was written out
    int32_t MinBufferFill = -1; // lowest fill of the drive buffer once it had filled; -1: unknown
    double BytesPerSecond() const { return Seconds > 0 ? double(Bytes) / Seconds : 0; }
};

TBurnFigures BurnFigures(const TBurnContext &ctx);
// The steady clock in nanoseconds, the time base of the context's write times.
int64_t SteadyNanoseconds();
