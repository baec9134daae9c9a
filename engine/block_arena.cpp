#include "block_arena.h"

#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {
constexpr std::align_val_t LargePage{size_t(2) << 20};
}

TBlockArena::TBlockArena(int32_t blocks, int32_t blockBytes)
    : Blocks(blocks), BlockBytes(blockBytes),
      Memory(
          static_cast<uint8_t *>(::operator new(size_t(blocks) * size_t(blockBytes), LargePage))) {
#ifdef MADV_HUGEPAGE
    madvise(Memory, size_t(blocks) * size_t(blockBytes), MADV_HUGEPAGE); // a hint; may be refused
#endif
}

TBlockArena::~TBlockArena() { ::operator delete(Memory, LargePage); }
