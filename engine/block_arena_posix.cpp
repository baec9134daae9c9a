#include "block_arena.h"

#include <sys/mman.h>

void AdviseLargePages(void *memory, size_t bytes) {
#ifdef MADV_HUGEPAGE
    madvise(memory, bytes, MADV_HUGEPAGE); // refused where transparent huge pages are off
#else
    (void)memory;
    (void)bytes;
#endif
}
