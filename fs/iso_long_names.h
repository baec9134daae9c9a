// Identifiers of the Joliet and ISO 9660:1999 hierarchies, made from the long names: Joliet's
// in UCS-2 big-endian, at most 64 units and ";1" after a file's, ISO 9660:1999's the name's
// UTF-8 bytes, at most 207 of them. Cut names keep their extension where it fits and never
// lose half of a character; numbered names stay unique within their directory.
#pragma once
#include "fs/iso_layout_types.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

constexpr size_t MaxJolietName = 64;   // UCS-2 units before ";1"
constexpr size_t MaxIso1999Name = 207; // bytes

// The names taken in one directory (for Joliet folded to upper case: Windows compares them
// so), and the number to try next for a cut name.
struct TLongNameSet {
    std::unordered_set<std::u16string> Used;
    std::unordered_map<std::u16string, unsigned> Next;
};

// The identifier of a child not yet in `used`, which takes it.
std::string UniqueLongName(TTreeKind kind, std::u16string_view name, bool directory,
                           TLongNameSet &used);

// The order of records in a directory: by the characters before the last dot, then those
// after it, compared by code unit; a Joliet file's ";1" takes no part.
bool LongNameBefore(TTreeKind kind, const std::string &a, const std::string &b);

// The caller's volume identifier as the descriptor records it (32 bytes at most), "PLIVANTO"
// when empty.
std::string LongVolumeId(TTreeKind kind, std::u16string_view name);

// The upper-case unit Windows' comparison of names goes by, for the scripts that have case
// in the Basic Latin, Latin-1, Latin Extended-A, Greek and Cyrillic blocks.
char16_t FoldedUnit(char16_t unit);
