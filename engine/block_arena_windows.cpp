#include "block_arena.h"

// Large pages on Windows need a privilege that a burner does not hold; the hint is dropped.
void AdviseLargePages(void *, size_t) {}
