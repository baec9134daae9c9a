// Runs of taken sectors, merged as they grow.
#include "fs/sector_runs.h"

#include <iterator>

// Keeps the runs disjoint and never touching, so the last run starting at or before a sector alone
// decides whether it is taken.
bool TSectorRuns::Contains(uint32_t sector) const {
    auto next = Runs.upper_bound(sector);
    return next != Runs.begin() && std::prev(next)->second > sector;
}

bool TSectorRuns::Add(uint32_t sector) {
    if (Contains(sector))
        return false;
    auto next = Runs.upper_bound(sector);
    const bool joinsNext = next != Runs.end() && next->first == uint64_t(sector) + 1;
    if (next != Runs.begin()) {
        auto before = std::prev(next);
        if (before->second == sector) {
            // Filling a gap joins both neighbours: [5, 7) and [8, 10) become [5, 10) when 7 is
            // added.
            before->second = joinsNext ? next->second : uint64_t(sector) + 1;
            if (joinsNext)
                Runs.erase(next);
            return true;
        }
    }
    uint64_t end = uint64_t(sector) + 1;
    if (joinsNext) {
        end = next->second;
        Runs.erase(next);
    }
    Runs.emplace(sector, end);
    return true;
}
