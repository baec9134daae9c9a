// Burns whose data comes from a source the caller hands instead of an image file: the disc
// gets exactly what the source delivered, read once and in order, and a source that fails,
// ends early or goes on past its size fails the burn with a text that names it.
#include "case_name.h"
#include "engine/image_source.h"
#include "engine/shared_source.h"
#include "job_end_state.h"

#include <algorithm>
#include <mutex>

namespace {

constexpr int Blank = 0, Appendable = 1;
constexpr int64_t Block = 65536;
const char *const SourceName = "names/the/file.iso";

// The test image's bytes, generated: `delivers` of them (which may differ from the declared
// size), failing with an error at byte failAt when that is set. Each read is recorded.
class TPatternSource : public TImageSource {
  public:
    TPatternSource(int64_t size, int64_t delivers, int64_t failAt = -1)
        : Declared(size), Delivers(delivers), FailAt(failAt) {}
    int64_t Size() const override { return Declared; }
    std::string Name() const override { return SourceName; }
    void Close() override {
        std::lock_guard<std::mutex> guard(Lock);
        ++Closes;
    }

    // {offset, length} of each read, in the order they came.
    std::vector<std::pair<int64_t, size_t>> ReadLog() const {
        std::lock_guard<std::mutex> guard(Lock);
        return Log;
    }
    int CloseCount() const {
        std::lock_guard<std::mutex> guard(Lock);
        return Closes;
    }

  protected:
    size_t ReadNext(void *buffer, size_t length, std::string *error) override {
        std::lock_guard<std::mutex> guard(Lock);
        Log.push_back({Position, length});
        int64_t end = std::min(Position + int64_t(length), Delivers);
        if (FailAt >= 0 && end > FailAt) {
            end = FailAt;
            *error = std::string("Cannot read ") + SourceName + ": input/output error";
        }
        auto *out = static_cast<uint8_t *>(buffer);
        int64_t n = std::max<int64_t>(0, end - Position);
        for (int64_t i = 0; i < n; ++i)
            out[i] = ImageByte(Position + i);
        Position += n;
        return size_t(n);
    }

  private:
    const int64_t Declared, Delivers, FailAt;
    mutable std::mutex Lock;
    int64_t Position = 0;
    std::vector<std::pair<int64_t, size_t>> Log;
    int Closes = 0;
};

using BurnSource = JobEndTest;

// More blocks than the smallest cache holds, and a last sector the data fills only in part.
TEST_F(BurnSource, DiscHoldsWhatTheSourceDeliveredReadOnceInOrder) {
    constexpr int64_t Size = 40 * Block + 3 * 2048 + 1234;
    Load("dvd+r");
    auto source = std::make_shared<TPatternSource>(Size, Size);
    ASSERT_TRUE(Burner->BurnImageSource(source));
    ASSERT_TRUE(WaitForWriteDone());
    ExpectJobGone(WriteDone);
    EXPECT_FALSE(WriteFailed);
    EXPECT_EQ(Burner->GetErrorText(), "Unknown/No Error!");
    EXPECT_EQ(Burner->GetWrittenSectors(), SectorsOf(Size));
    ExpectDiscHoldsImage(Size);

    TSourceReadStats stats = source->Stats();
    EXPECT_EQ(stats.Bytes, Size) << "every byte read once";
    EXPECT_EQ(stats.Reads, 41);
    int64_t next = 0;
    for (const auto &[offset, length] : source->ReadLog()) {
        EXPECT_EQ(offset, next) << "each read follows the one before";
        EXPECT_LE(length, size_t(Block));
        next = offset + int64_t(length);
    }
    EXPECT_GE(next, Size);
    EXPECT_EQ(source->CloseCount(), 1);
}

struct TFailingSource {
    const char *Name;
    int64_t Declared;
    int64_t Delivers;
    int64_t FailAt; // -1: no read error
    std::string Text;
    int DiscStatus;
};

void PrintTo(const TFailingSource &c, std::ostream *os) { *os << c.Name; }

constexpr int64_t Large = 40 * Block + 1234; // past the cache: fails while the drive writes
constexpr int64_t Small = 3 * Block + 1234;  // within the cache: fails before the first write

const TFailingSource FailingSources[] = {
    {"read_error_midway", Large, Large, 36 * Block + 100,
     "Cannot read names/the/file.iso: input/output error", Appendable},
    {"ends_early_midway", Large, 36 * Block + 100, -1,
     "The data of names/the/file.iso ended after 2359396 of its 2622674 bytes.", Appendable},
    {"goes_on_past_its_size", Large, Large + 10, -1,
     "The data of names/the/file.iso goes on past its 2622674 bytes.", Appendable},
    {"ends_early_before_writing", Small, 2 * Block, -1,
     "The data of names/the/file.iso ended after 131072 of its 197842 bytes.", Blank},
    {"goes_on_past_its_size_before_writing", Small, Small + 1, -1,
     "The data of names/the/file.iso goes on past its 197842 bytes.", Blank},
};

class FailingSource : public JobEndTest, public ::testing::WithParamInterface<TFailingSource> {
  protected:
    // The burn of the source: straight, or through a ring shared with other burns.
    void BurnAndExpectFailure(bool shared) {
        const TFailingSource &c = GetParam();
        Load("dvd+r");
        auto source = std::make_shared<TPatternSource>(c.Declared, c.Delivers, c.FailAt);
        std::shared_ptr<TImageSource> burned = source;
        std::shared_ptr<TSharedSource> ring;
        if (shared) {
            ring = TSharedSource::Create(source, 2 << 20);
            burned = ring->Attach(&Burner->Context().AbortRequested);
            ring->Start();
            Burner->UseStagingCache();
        }
        ASSERT_TRUE(Burner->BurnImageSource(std::move(burned)));
        ASSERT_TRUE(WaitForWriteDone());
        ExpectFailure(*source);
    }

    void ExpectFailure(const TPatternSource &source);
};

// The block that could not be delivered whole, and everything after it, never reaches the
// drive; what it acknowledged before stays on the disc and the job fails.
TEST_P(FailingSource, FailsTheBurnNamingTheFile) { BurnAndExpectFailure(false); }

// A ring that several burns read passes the source's failure on as the source gives it.
TEST_P(FailingSource, FailsTheBurnNamingTheFileThroughASharedRing) { BurnAndExpectFailure(true); }

void FailingSource::ExpectFailure(const TPatternSource &source) {
    const TFailingSource &c = GetParam();
    int64_t whole = std::min({c.Declared, c.Delivers, c.FailAt < 0 ? c.Declared : c.FailAt});
    // The short block's sectors, or the last one of a source that went on.
    int64_t firstUnsent = (whole == c.Declared ? whole - 1 : whole) / Block * (Block / 2048);
    auto trace = Trace(); // the recorder starts anew once the disc file is read
    bool wrote = !Writes().empty();
    ExpectBurnEnded({true, c.Text, c.DiscStatus}, c.Declared);
    for (const auto &e : trace) {
        if (Op(e) == op::Write10) {
            EXPECT_LE(GetBE32(&e.Cdb[2]) + GetBE16(&e.Cdb[7]), firstUnsent)
                << "no WRITE reaches the block the source could not deliver";
        }
    }
    EXPECT_EQ(c.DiscStatus != Blank, wrote);
    EXPECT_EQ(source.CloseCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Sources, FailingSource, ::testing::ValuesIn(FailingSources), TCaseName());

// Refused before the drive is asked, as an empty or unopenable image is.
TEST_F(BurnSource, EmptyOrMissingSourceIsRefused) {
    Load("dvd+r");
    EXPECT_FALSE(Burner->BurnImageSource(std::make_shared<TPatternSource>(0, 0)));
    EXPECT_EQ(Burner->GetErrorText(), "The image is empty: there is nothing to write");
    EXPECT_FALSE(Burner->BurnImageSource(nullptr));
    EXPECT_EQ(Burner->GetErrorText(), "Error opening file");
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(WriteDone, 0);
}

using BurnImageFile = JobEndTest;

// The image file grows once the burn has sized it (the reader is held at its first block
// meanwhile): the disc would hold a file that no longer exists, so the burn fails.
TEST_F(BurnImageFile, ImageThatGrewWhileBurningFails) {
    constexpr int64_t Size = 3 * Block + 1234;
    Load("dvd+r");
    auto image = MakeImage(Size);
    std::atomic<bool> held{false}, returned{false};
    std::thread grow([&] {
        std::lock_guard<std::mutex> hold(*Burner->Context().Lock);
        held = true;
        PollUntil([&] { return Burner->GetTotalSectors() != 0 || returned; });
        if (!returned)
            WriteImage(image, Size + 2048);
    });
    PollUntil([&] { return held.load(); });
    bool started = Burner->BurnISOImage(image.string());
    returned = true;
    grow.join();
    ASSERT_TRUE(started);
    ASSERT_TRUE(WaitForWriteDone());
    ExpectBurnEnded({true, "Error reading image file", Blank}, Size);
}

} // namespace
