// Files of a layout asked of the host ahead of the generator's reads, on a thread of their
// own: many small files cold on a disk then come in together, not one read at a time.
#pragma once
#include "fs/iso_layout_types.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class TFilePrefetch {
  public:
    explicit TFilePrefetch(const std::vector<TFileRun> &runs);
    ~TFilePrefetch();
    TFilePrefetch(const TFilePrefetch &) = delete;
    TFilePrefetch &operator=(const TFilePrefetch &) = delete;

    // The generator reads from this image sector on: the prefetch keeps a window ahead of it.
    void Reached(uint32_t sector);

  private:
    void Run();
    bool WaitForRoom(uint64_t ahead);

    const std::vector<TFileRun> &Runs;
    std::atomic<uint32_t> ReadAt{0};
    std::mutex Lock;
    std::condition_variable Wake;
    bool Stopping = false;
    std::thread Thread;
};
