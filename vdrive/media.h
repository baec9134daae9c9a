// What the recorder knows about each medium: profile, capacity, rules and speeds.
#pragma once
#include "vdrive/vdrive.h"

#include <cstdint>
#include <vector>

namespace vdrive {

enum class TFamily : uint8_t { CD, DVD, BD };

struct TMediumInfo {
    TMedium Kind;
    const char *Name;    // as the drive spec writes it
    const char *Product; // INQUIRY product identification, 16 characters at most
    uint16_t Profile;
    TFamily Fam;
    uint32_t Capacity; // 2048-byte sectors
    bool ReadOnly;
    bool Sequential; // write-once style: tracks, sessions, a next writable address
    bool Erasable;   // the Erasable bit of READ DISC INFORMATION
    bool TestWrite;  // simulation allowed (page 05h Test Write bit)
    uint32_t Align;  // write unit of sequential recording, in blocks
    uint16_t MaxReadKBs;
    std::vector<uint16_t> WriteSteps; // kB/s, ascending; empty for read-only media
};

const TMediumInfo &InfoOf(TMedium m);
bool SameFamily(TMedium a, TMedium b); // DVD-RW sequential and restricted overwrite are one disc

} // namespace vdrive
