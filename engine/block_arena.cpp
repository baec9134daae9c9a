/*
 * Takes all blocks in one 2 MiB-aligned allocation, hints at large pages before first use, and
 * frees with the same alignment, as aligned new requires.
 */
#include "block_arena.h"

#include <new>

namespace {
constexpr std::align_val_t LargePage{size_t(2) << 20};
}

TBlockArena::TBlockArena(int32_t blocks, int32_t blockBytes)
    : Blocks(blocks), BlockBytes(blockBytes),
      Memory(
          static_cast<uint8_t *>(::operator new(size_t(blocks) * size_t(blockBytes), LargePage))) {
    AdviseLargePages(Memory, size_t(blocks) * size_t(blockBytes));
}

TBlockArena::~TBlockArena() { ::operator delete(Memory, LargePage); }
