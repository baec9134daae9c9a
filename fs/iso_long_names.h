// Identifiers of the Joliet and ISO 9660:1999 hierarchies, made from the long names: Joliet's
// in UCS-2 big-endian (a character beyond U+FFFF, which UCS-2 cannot hold, becomes '_'), at
// most 64 units and ";1" after a file's, ISO 9660:1999's the name's UTF-8 bytes, at most 207
// of them. Cut names keep their extension where it fits and never lose half of a character;
// numbered names stay unique within their directory and never take a name another entry of it
// has as its own.
#pragma once
#include "fs/iso_layout_types.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

constexpr size_t MaxJolietName = 64;   // UCS-2 units before ";1"
constexpr size_t MaxIso1999Name = 207; // bytes

// The names taken in one directory (for Joliet folded to upper case: Windows compares them
// so), the names its entries come to without a number (`Kept` those recorded as they are),
// and the number to try next for a cut name.
struct TLongNameSet {
    std::unordered_set<std::u16string> Used;
    std::unordered_set<std::u16string> Reserved;
    std::unordered_set<std::u16string> Kept;
    std::unordered_map<std::u16string, unsigned> Next;
};

// Notes the name a child comes to without a number; done for every child of a directory
// before the first is named, it keeps numbered names off the names of those that follow.
void ReserveLongName(TTreeKind kind, std::u16string_view name, bool directory, TLongNameSet &used);

// The identifier of a child not yet in `used`, which takes it: its name without a number when
// that is free (and, changed, no other child's own name), else the first numbered one that no
// child's name is.
std::string UniqueLongName(TTreeKind kind, std::u16string_view name, bool directory,
                           TLongNameSet &used);

// The order of records in a directory (ECMA-119 9.3): by the file name before the first dot,
// then the extension after it, each padded with spaces and compared by code unit, then by the
// version after ';', highest first.
bool LongNameBefore(TTreeKind kind, const std::string &a, const std::string &b);

// The caller's volume identifier as the descriptor records it (32 bytes at most), "PLIVANTO"
// when empty.
std::string LongVolumeId(TTreeKind kind, std::u16string_view name);

// The upper-case unit Windows' comparison of names goes by, for the scripts that have case
// in the Basic Latin, Latin-1, Latin Extended-A, Greek and Cyrillic blocks.
char16_t FoldedUnit(char16_t unit);
