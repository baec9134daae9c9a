// One read of a source for several burns: a reader thread fills a bounded ring of 64 KiB
// blocks, and every burn reads the ring through its own view, at its own pace. A block is
// filled again only once every view still attached has read past it, so the ring's size
// bounds the memory however many burns take from it. A view that is closed (its burn ended
// or stopped) or dropped no longer holds the ring back.
#pragma once
#include "image_source.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TSharedSourceStats {
    int64_t CapacityBytes = 0;
    // The most bytes that were ever filled and not yet read by every view.
    int64_t HighWaterBytes = 0;
    // What the source itself delivered to the reader.
    TSourceReadStats Source;
};

class TSharedSource : public std::enable_shared_from_this<TSharedSource> {
  public:
    // The ring holds ringBytes, rounded down to whole blocks (one at least).
    static std::shared_ptr<TSharedSource> Create(std::shared_ptr<TImageSource> source,
                                                 int64_t ringBytes);
    ~TSharedSource();
    TSharedSource(const TSharedSource &) = delete;
    TSharedSource &operator=(const TSharedSource &) = delete;

    // A view that reads the source from its start; every view is attached before Start. A
    // read of the view that waits for the reader gives up (as at the data's end) once *stop
    // is set: the burn that reads it was aborted.
    std::shared_ptr<TImageSource> Attach(const std::atomic<bool> *stop = nullptr);
    // Starts the reader; it stops once the source is read or no view is attached.
    void Start();
    TSharedSourceStats Stats() const;

  private:
    friend class TSharedSourceView;
    TSharedSource(std::shared_ptr<TImageSource> source, int32_t blocks);
    void ReadAll();
    bool WaitForRoom(int64_t block);
    bool FillBlock(int64_t block);
    void ProbeEnd();
    void Finish(int64_t validBytes, std::string error);
    // What a view at position may take now, up to length; waits for the reader.
    size_t Take(size_t view, int64_t position, void *buffer, size_t length, std::string *error,
                const std::atomic<bool> *stop);
    void Detach(size_t view);
    int64_t SlowestBlock() const; // under Lock
    void NoteHighWater();         // under Lock

    std::shared_ptr<TImageSource> Source;
    const int32_t Blocks;
    std::vector<uint8_t> Ring;
    std::thread Reader;
    mutable std::mutex Lock;
    std::condition_variable Changed;
    std::vector<int64_t> Positions; // per view; -1 once detached
    int64_t FilledBytes = 0;
    bool Ended = false;
    int64_t EndBytes = 0; // valid bytes in all, once Ended
    std::string EndError; // the source's read error, once Ended
    bool Overran = false; // the source went on past its size
    bool Stopping = false;
    int64_t HighWater = 0;
};
