// The throughput average over the last transfers.
#include "scsi/qrxSCSILib.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// Adding 0.5 rounds to the nearest tick, since the cast alone would cut off the fraction.
int64_t TicksFor(const TSCSIDevice &dev, double ms) { return int64_t(ms / dev.MsPerTick + 0.5); }
} // namespace

TEST(Throughput, AveragesTheLast64Transfers) {
    auto dev = std::make_unique<TSCSIDevice>();
    ResetThroughput(*dev);
    EXPECT_EQ(GetThroughput(*dev), 0u);
    for (int i = 0; i < 64; ++i)
        AddThroughputSample(*dev, 32768, TicksFor(*dev, 10));
    // 64 samples of 10 ms are 640 ms, so the average is 100 transfers a second: 3276800 bytes per
    // second.
    EXPECT_EQ(GetThroughput(*dev), 100u * 32768);

    // The 65th sample takes the first slot.
    AddThroughputSample(*dev, 65536, TicksFor(*dev, 10));
    EXPECT_EQ(dev->SampleIndex, 1);
    EXPECT_EQ(dev->SampleBytes[0], 65536);
    // One 32768 sample has been replaced, so 2129920 bytes over the same 640 ms give 3328000.
    EXPECT_EQ(GetThroughput(*dev), (63u * 32768 + 65536) * 100 / 64);
}

TEST(Throughput, IsZeroWithoutTimeOrBytesAndResetsCleanly) {
    auto dev = std::make_unique<TSCSIDevice>();
    ResetThroughput(*dev);
    AddThroughputSample(*dev, 0, 1000);
    EXPECT_EQ(GetThroughput(*dev), 0u);
    AddThroughputSample(*dev, 4096, 0);
    // Slot 1 already has no ticks. Clearing slot 0 leaves 4096 bytes over zero time, which must
    // give 0 and not a division by zero.
    dev->SampleTicks[0] = 0;
    EXPECT_EQ(GetThroughput(*dev), 0u);

    dev->SampleIndex = 99; // out of range: the next sample goes to slot 0
    AddThroughputSample(*dev, 2048, TicksFor(*dev, 1));
    EXPECT_EQ(dev->SampleIndex, 1);
    ResetThroughput(*dev);
    EXPECT_EQ(dev->SampleIndex, 0);
    EXPECT_EQ(GetThroughput(*dev), 0u);
}
