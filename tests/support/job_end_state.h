// The end every job must reach, whatever stopped it: one completion with the right failure
// flag, the component idle with no job and no thread left, a text naming the cause, and a
// disc file that holds what the drive acknowledged and nothing else.
#pragma once
#include "burn_fixture.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using TWrite = std::pair<uint32_t, uint16_t>; // LBA, blocks

struct TEndState {
    bool Failed = false;
    std::string Text;    // the error text the component gives once the job has ended
    int DiscStatus = -1; // READ DISC INFORMATION's disc status afterwards; -1: not checked
};

// Every byte of the disc is zero except the sectors of the acknowledged writes, which hold
// the image (zero past its end).
inline ::testing::AssertionResult DiscHoldsAcknowledged(const std::vector<uint8_t> &disc,
                                                        const std::vector<TWrite> &writes,
                                                        int64_t imageSize) {
    std::vector<bool> written(disc.size(), false);
    for (const TWrite &w : writes)
        for (int64_t i = int64_t(w.first) * 2048; i < int64_t(w.first + w.second) * 2048; ++i) {
            if (i >= int64_t(disc.size()))
                return ::testing::AssertionFailure() << "the disc file ends before byte " << i;
            written[size_t(i)] = true;
        }
    for (size_t i = 0; i < disc.size(); ++i) {
        uint8_t want = written[i] && int64_t(i) < imageSize ? ImageByte(int64_t(i)) : 0;
        if (disc[i] != want)
            return ::testing::AssertionFailure()
                   << "disc byte " << i << " (sector " << i / 2048 << ") is " << int(disc[i])
                   << ", not " << int(want);
    }
    return ::testing::AssertionSuccess();
}

class JobEndTest : public BurnTest {
  protected:
    // No further completion arrives, the job is over and its threads can be joined at once.
    void ExpectJobGone(const int &done) {
        Burner->MessageWindow()->WaitFor(std::chrono::milliseconds(50));
        Burner->ProcessMessages();
        EXPECT_EQ(done, 1) << "exactly one completion";
        EXPECT_EQ(Burner->GetState(), 0);
        EXPECT_FALSE(Burner->Context().JobActive);
        auto &threads = const_cast<TBurnContext &>(Burner->Context()).Threads;
        threads.Join();
        EXPECT_FALSE(threads.Joinable());
    }

    // After a burn's completion: the checks above, then the disc.
    void ExpectBurnEnded(const TEndState &want, int64_t imageSize) {
        ExpectJobGone(WriteDone);
        EXPECT_EQ(WriteFailed, want.Failed);
        EXPECT_EQ(Burner->GetErrorText(), want.Text);
        auto writes = Writes();
        int64_t sectors = 0;
        for (size_t k = 0; k < writes.size(); ++k) {
            EXPECT_EQ(writes[k].first, sectors) << "acknowledged writes follow each other";
            sectors += writes[k].second;
        }
        EXPECT_EQ(Burner->GetWrittenSectors(), std::min(sectors, SectorsOf(imageSize)));
        if (want.DiscStatus >= 0) {
            EXPECT_EQ(DiscStatus(), want.DiscStatus);
        }
        EXPECT_TRUE(DiscHoldsAcknowledged(DiscBytes(), writes, imageSize));
    }
};
