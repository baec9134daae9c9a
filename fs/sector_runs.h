// The sectors that one directory walk has taken, kept as runs of consecutive sectors, so
// that its memory follows the number of directories read rather than the disc's size.
#pragma once
#include <cstdint>
#include <map>

class TSectorRuns {
  public:
    bool Contains(uint32_t sector) const;
    // Adds the sector; False when it was there already.
    bool Add(uint32_t sector);

  private:
    std::map<uint32_t, uint64_t> Runs; // first sector -> one past the last
};
