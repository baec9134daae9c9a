// What the component hands the front ends beyond the window's getters, in types of its own.
#pragma once
#include "wire/transport_call.h"

#include <cstdint>
#include <string>
#include <string_view>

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
