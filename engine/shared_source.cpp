// The shared source's reader and its views.
//
// A view copies out of a block without the lock: the reader fills that block again only after
// the view has moved its position past it, which it does under the lock once the copy is done.
#include "shared_source.h"

#include "burn_context.h"
#include "thread_priority.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

namespace {
constexpr int StopPollMs = 20;
}

class TSharedSourceView : public TImageSource {
  public:
    TSharedSourceView(std::shared_ptr<TSharedSource> shared, size_t index,
                      const std::atomic<bool> *stop)
        : Shared(std::move(shared)), Index(index), Stop(stop) {}
    ~TSharedSourceView() override { Close(); }
    int64_t Size() const override { return Shared->Source->Size(); }
    std::string Name() const override { return Shared->Source->Name(); }
    uint32_t StartSector() const override { return Shared->Source->StartSector(); }
    std::shared_ptr<const TInPlaceGrowth> Growth() const override {
        return Shared->Source->Growth();
    }
    void Close() override {
        if (!Closed) {
            Closed = true;
            Shared->Detach(Index);
        }
    }
    std::string FailureText(const std::string &error, int64_t delivered) const override {
        return Shared->Source->FailureText(error, delivered);
    }

  protected:
    size_t ReadNext(void *buffer, size_t length, std::string *error) override {
        // A read delivers all it asks for unless the data ends: a block may wrap the ring.
        size_t done = 0;
        while (!Closed && done < length) {
            size_t n = Shared->Take(Index, Position, static_cast<uint8_t *>(buffer) + done,
                                    length - done, error, Stop);
            if (n == 0)
                break;
            Position += int64_t(n);
            done += n;
        }
        return done;
    }

  private:
    std::shared_ptr<TSharedSource> Shared;
    const size_t Index;
    const std::atomic<bool> *Stop;
    int64_t Position = 0;
    bool Closed = false; // the view is read and closed on one thread at a time
};

std::shared_ptr<TSharedSource> TSharedSource::Create(std::shared_ptr<TImageSource> source,
                                                     int64_t ringBytes) {
    int64_t blocks = std::clamp<int64_t>(ringBytes / CacheBlockSize, 1,
                                         std::numeric_limits<int32_t>::max() / CacheBlockSize);
    return std::shared_ptr<TSharedSource>(new TSharedSource(std::move(source), int32_t(blocks)));
}

TSharedSource::TSharedSource(std::shared_ptr<TImageSource> source, int32_t blocks)
    : Source(std::move(source)), Blocks(blocks), Ring(size_t(blocks) * CacheBlockSize) {}

TSharedSource::~TSharedSource() {
    {
        std::lock_guard<std::mutex> guard(Lock);
        Stopping = true;
        Changed.notify_all();
    }
    if (Reader.joinable())
        Reader.join();
}

std::shared_ptr<TImageSource> TSharedSource::Attach(const std::atomic<bool> *stop) {
    std::lock_guard<std::mutex> guard(Lock);
    Positions.push_back(0);
    return std::make_shared<TSharedSourceView>(shared_from_this(), Positions.size() - 1, stop);
}

void TSharedSource::Start() {
    Reader = std::thread([this] {
        LowerThreadPriority();
        ReadAll();
        Source->Close();
    });
}

TSharedSourceStats TSharedSource::Stats() const {
    std::lock_guard<std::mutex> guard(Lock);
    return {int64_t(Blocks) * CacheBlockSize, HighWater, Source->Stats()};
}

void TSharedSource::ReadAll() {
    const int64_t size = Source->Size();
    if (size < 0)
        return Finish(0, {});
    const int64_t blocks = (size + CacheBlockSize - 1) / CacheBlockSize;
    for (int64_t block = 0; block < blocks; ++block) {
        if (!WaitForRoom(block))
            return Finish(block * CacheBlockSize, {});
        if (!FillBlock(block))
            return;
    }
    ProbeEnd();
}

// False when no view is left to read the block, or the source goes away.
bool TSharedSource::WaitForRoom(int64_t block) {
    std::unique_lock<std::mutex> lock(Lock);
    for (;;) {
        if (Stopping)
            return false;
        const int64_t slowest = SlowestBlock();
        if (slowest < 0)
            return false;
        if (block < slowest + Blocks)
            return true;
        Changed.wait(lock);
    }
}

// Reads the block into its slot; a short or failed read ends the data there.
bool TSharedSource::FillBlock(int64_t block) {
    const int64_t start = block * CacheBlockSize;
    const size_t want = size_t(std::min<int64_t>(CacheBlockSize, Source->Size() - start));
    uint8_t *slot = Ring.data() + size_t(block % Blocks) * CacheBlockSize;
    std::string error;
    const size_t got = Source->Read(slot, want, &error);
    if (got != want || !error.empty()) {
        Finish(start + int64_t(got), error);
        return false;
    }
    std::lock_guard<std::mutex> guard(Lock);
    FilledBytes = start + int64_t(got);
    NoteHighWater();
    Changed.notify_all();
    return true;
}

// A source that goes on past its size must fail every burn, as it fails a single one.
void TSharedSource::ProbeEnd() {
    uint8_t probe = 0;
    std::string error;
    const bool more = Source->Read(&probe, 1, &error) > 0;
    std::lock_guard<std::mutex> guard(Lock);
    Overran = more;
    Ended = true;
    EndBytes = FilledBytes;
    EndError = error;
    Changed.notify_all();
}

void TSharedSource::Finish(int64_t validBytes, std::string error) {
    std::lock_guard<std::mutex> guard(Lock);
    Ended = true;
    EndBytes = validBytes;
    EndError = std::move(error);
    if (FilledBytes < validBytes)
        FilledBytes = validBytes;
    NoteHighWater();
    Changed.notify_all();
}

size_t TSharedSource::Take(size_t view, int64_t position, void *buffer, size_t length,
                           std::string *error, const std::atomic<bool> *stop) {
    std::unique_lock<std::mutex> lock(Lock);
    // Nothing wakes the wait when the burn is aborted: it looks at the flag now and then.
    while (FilledBytes <= position && !Ended && !Stopping && !(stop && *stop))
        Changed.wait_for(lock, std::chrono::milliseconds(StopPollMs));
    if (position >= FilledBytes) {
        if (!Ended)
            return 0;
        if (!EndError.empty() && error)
            *error = EndError;
        if (EndError.empty() && Overran && position == EndBytes && length > 0) {
            *static_cast<uint8_t *>(buffer) = 0;
            return 1;
        }
        return 0;
    }
    const int64_t ringBytes = int64_t(Blocks) * CacheBlockSize;
    const int64_t offset = position % ringBytes;
    const size_t n =
        size_t(std::min({int64_t(length), FilledBytes - position, ringBytes - offset}));
    lock.unlock();
    std::memcpy(buffer, Ring.data() + offset, n);
    lock.lock();
    if (Positions[view] >= 0)
        Positions[view] = position + int64_t(n);
    Changed.notify_all();
    return n;
}

void TSharedSource::Detach(size_t view) {
    std::lock_guard<std::mutex> guard(Lock);
    Positions[view] = -1;
    Changed.notify_all();
}

int64_t TSharedSource::SlowestBlock() const {
    int64_t slowest = -1;
    for (int64_t p : Positions)
        if (p >= 0 && (slowest < 0 || p / CacheBlockSize < slowest))
            slowest = p / CacheBlockSize;
    return slowest;
}

void TSharedSource::NoteHighWater() {
    const int64_t slowest = SlowestBlock();
    if (slowest >= 0)
        HighWater = std::max(HighWater, FilledBytes - slowest * CacheBlockSize);
}
