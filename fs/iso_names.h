// ISO 9660 level 3 identifiers of the writer: upper-case d-characters, at most 30 of them and
// ";1" for a file, 31 for a directory, unique within their directory.
#pragma once
#include "fs/fs_node.h"

#include <map>
#include <set>
#include <string>

constexpr size_t MaxIsoFileName = 30; // name, dot and extension
constexpr size_t MaxIsoDirName = 31;

// The identifiers taken in one directory, those its entries come to without a number, and the
// number to try next for a cut name, so that thousands of names alike are numbered in one pass.
struct TIsoNameSet {
    std::set<std::string> Used;
    std::set<std::string> Reserved;
    std::map<std::string, unsigned> Next;
};

// Notes the identifier a child comes to without a number; done for every child of a directory
// before the first is named, it keeps numbered identifiers off those of the children after.
void ReserveIsoName(std::u16string_view name, bool directory, TIsoNameSet &used);

// The identifier of a child not yet in `used`, which takes it: its own when free, else the
// first numbered one that no other child comes to without a number.
std::string UniqueIsoName(std::u16string_view name, bool directory, TIsoNameSet &used);

// Whether a name may stand on the disc at all: neither empty nor "." or "..", no control
// character or "/", and at most 255 bytes as Rock Ridge records it. A backslash, which Joliet
// and ISO 9660 cannot hold, stands there as '_'.
bool IsWritableName(const TFsNode &node);

// The order of records in a directory: by name, then extension, each padded with spaces.
bool IsoNameBefore(const std::string &a, const std::string &b);

// The caller's volume identifier as d-characters (at most 32), or "PLIVANTO" when empty.
std::string IsoVolumeId(std::u16string_view name);
