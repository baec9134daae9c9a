// What the component hands the front ends beyond the window's getters, in types of its own.
#pragma once
#include "wire/transport_call.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Why the virtual recorder's disc file failed the last command, when it did: the host's fault,
// not the disc's. Error is 0 when there is no such failure (or the drive is not the recorder).
struct THostFailure {
    int Error = 0;
    THostTask Task = THostTask::None;
    std::string DiscFile; // the FILE of "virtual:MEDIUM:FILE"
};

// One entry of the imported tree below a directory.
struct TListedFile {
    std::string Path; // "\A\b.txt" in the locale's encoding; a directory's ends with "\"
    uint64_t Size = 0;
    bool Directory = false;
    uint32_t StartSector = 0; // of a file
};

// A name of the imported tree in the process locale's encoding (LC_CTYPE); a character it
// cannot hold becomes '?'.
std::string LocaleText(std::u16string_view text);

// The disc as a user asks about it: its status, its sessions and the room left.
// Incomplete: appendable in the drive's words, but its last session was never closed.
enum class TDiscStatus { NoDisc, Blank, Appendable, Incomplete, Complete, Other };

struct TSessionExtent {
    uint16_t Number = 0;
    uint32_t Start = 0;      // the first sector of its first track
    uint32_t Sectors = 0;    // to the end of its last track (a rewritable disc: its volume)
    bool Incomplete = false; // a burn stopped before closing it
};

struct TDiscLayout {
    TDiscStatus Status = TDiscStatus::NoDisc;
    std::vector<TSessionExtent> Sessions; // recorded ones, in order
    int64_t FreeSectors = -1; // what a new session can take; -1: the drive does not tell
    std::string VolumeLabel;  // of the last session's ISO 9660 primary descriptor; "" for none
};
