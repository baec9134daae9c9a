// Every wait of a burn is woken by what it waits for: the burn start by the full cache, the
// writer by a queued block or the end of the data, the reader by room in the cache, the end
// of the job by the cache thread, and the closing asks the drive at once instead of sleeping
// first. The job's pauses are stretched here so that any one of them would outlast the test:
// a burn on a drive that is never "not ready" must still end, on every medium.
#include "burn_fixture.h"
#include "case_name.h"
#include "engine/burn_figures.h"
#include "engine/job_timing.h"
#include "media_list.h"

namespace {

class WakesOnEvents : public BurnTest, public ::testing::WithParamInterface<TTestMedium> {};

TEST_P(WakesOnEvents, BurnsAndClosesWithoutAFixedPause) {
    vdrive::TOptions options = FastOptions();
    options.NotReadyMs = 0; // blanking and closing end at once
    Load(GetParam().Name, options);
    // Past the 2 MiB cache, so the reader also waits for room; a part sector at the end.
    int64_t size = 80 * 65536 + 1000;
    auto image = MakeImage(size);
    SetJobTimeScale(5000.0); // the shortest pause would last 50 s
    ASSERT_TRUE(Burner->BurnISOImage(image.string()));
    bool done = WaitForWriteDone(std::chrono::seconds(30));
    SetJobTimeScale(0.001);
    ASSERT_TRUE(done) << "the burn waited on a pause instead of an event";
    EXPECT_FALSE(WriteFailed) << Burner->GetErrorText();
    EXPECT_EQ(BurnFigures(Burner->Context()).Bytes, SectorsOf(size) * 2048);
    ExpectDiscHoldsImage(size);
}

INSTANTIATE_TEST_SUITE_P(Waits, WakesOnEvents, ::testing::ValuesIn(WritableMedia),
                         TTestMediumName());

// A recorder that writes at the speed it was given, with a buffer half the image's size: the
// drive takes the last WRITE long before it has recorded the data in its buffer. The
// average counts until it has, so it does not exceed the speed the drive wrote at: after a
// SYNCHRONIZE CACHE that waits (DVD+RW) and after one with Immed, which the drive answers at
// once and then reports "long write in progress" until its buffer is empty (CD-R, BD-R).
struct TFlushCase {
    const char *Name;
    const char *Medium;
    uint16_t WriteKBs;
    uint32_t BufferBytes;
    int64_t ImageBytes;
};

class BurnFiguresTest : public BurnTest, public ::testing::WithParamInterface<TFlushCase> {};

TEST_P(BurnFiguresTest, AverageSpeedEndsWhenTheDriveBufferIsWrittenOut) {
    const TFlushCase &k = GetParam();
    vdrive::TOptions options = FastOptions();
    options.Throttle = true;
    options.ThrottleTopSpeed = true;
    options.BufferBytes = k.BufferBytes;
    options.MaxWriteSpeedKBs = k.WriteKBs;
    Load(k.Medium, options);
    ASSERT_TRUE(Burn(MakeImage(k.ImageBytes)));
    ASSERT_FALSE(WriteFailed) << Burner->GetErrorText();

    vdrive::TWriteStats drive = Rec->WriteStats();
    ASSERT_EQ(drive.Bytes, uint64_t(k.ImageBytes));
    ASSERT_GT(drive.Seconds, 0);
    double driveRate = double(drive.Bytes) / drive.Seconds;
    TBurnFigures figures = BurnFigures(Burner->Context());
    EXPECT_EQ(figures.Bytes, k.ImageBytes);
    EXPECT_LE(figures.BytesPerSecond(), driveRate * 1.01)
        << "engine " << figures.BytesPerSecond() << " B/s, drive " << driveRate << " B/s";
    EXPECT_GT(figures.BytesPerSecond(), driveRate * 0.5);
}

INSTANTIATE_TEST_SUITE_P(Flush, BurnFiguresTest,
                         ::testing::Values(TFlushCase{"DvdPlusRw", "dvd+rw", 4 * 1385, 4u << 20,
                                                      8 << 20},
                                           TFlushCase{"CdR", "cd-r", 3528, 2u << 20, 4 << 20},
                                           TFlushCase{"BdR", "bd-r", 8991, 4u << 20, 8 << 20}),
                         TCaseName());

} // namespace
