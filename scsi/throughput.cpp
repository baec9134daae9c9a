// The throughput ring: the last 64 READ (10) / WRITE (10) transfers, their duration in
// performance-counter ticks and their size. A job thread adds while the main thread averages.
#include "qrxSCSILib.h"

#include <chrono>
#include <cmath>

void ResetThroughput(TSCSIDevice &dev) {
    for (int i = 0; i < ThroughputSlots; ++i) {
        dev.SampleTicks[i] = 0;
        dev.SampleBytes[i] = 0;
    }
    dev.SampleIndex = 0;
    using Clock = std::chrono::steady_clock;
    dev.MsPerTick = 1000.0 * double(Clock::period::num) / double(Clock::period::den);
}

void AddThroughputSample(TSCSIDevice &dev, int64_t bytes, int64_t ticks) {
    int32_t i = dev.SampleIndex;
    if (i > ThroughputSlots - 1 || i < 0)
        i = 0;
    dev.SampleTicks[i] = ticks;
    dev.SampleBytes[i] = bytes;
    dev.SampleIndex = i + 1;
}

uint32_t GetThroughput(const TSCSIDevice &dev) {
    int64_t ticks = 0, bytes = 0;
    for (int i = 0; i < ThroughputSlots; ++i) {
        ticks += dev.SampleTicks[i];
        bytes += dev.SampleBytes[i];
    }
    double elapsedMs = double(ticks) * dev.MsPerTick;
    if (elapsedMs == 0 || bytes == 0)
        return 0;
    // The tick period is rarely exact in binary; shave the last bits of rounding noise so that
    // an exact rate does not round up to the next byte.
    double perSecond = double(bytes) / elapsedMs * 1000.0;
    return uint32_t(std::ceil(perSecond * (1.0 - 1e-12)));
}
