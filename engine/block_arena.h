// The read-ahead cache's memory: one allocation for all its blocks, which the system may map
// in a few large pages instead of thousands of small ones (each first touch of a small page
// costs a fault, and the cache is touched whole before the first write).
#pragma once
#include <cstddef>
#include <cstdint>

class TBlockArena {
  public:
    TBlockArena(int32_t blocks, int32_t blockBytes);
    ~TBlockArena();
    TBlockArena(const TBlockArena &) = delete;
    TBlockArena &operator=(const TBlockArena &) = delete;

    int32_t Count() const { return Blocks; }
    uint8_t *Block(int32_t i) const { return Memory + size_t(i) * size_t(BlockBytes); }

  private:
    int32_t Blocks;
    int32_t BlockBytes;
    uint8_t *Memory;
};

// Asks the system to back the memory with large pages where it can (a hint; one file per
// system).
void AdviseLargePages(void *memory, size_t bytes);
