// Rock Ridge (RRIP 1.10) and SUSP entries of the writer's directory records: the POSIX names,
// modes, times and links that ISO 9660 names cannot hold.
#pragma once
#include "fs/fs_node.h"

#include <cstdint>
#include <string>
#include <vector>

using TSuspEntry = std::vector<uint8_t>;

// SP and ER, which begin the system use of the root's "." record.
TSuspEntry SuspIndicator();
TSuspEntry RockRidgeExtension();

// PX with the mode of that kind, TF with the time as modification, access and change time.
TSuspEntry PosixAttributes(TFsKind kind, uint32_t mode, uint32_t links);
TSuspEntry TimeStamps(int64_t unixTime);
// NM, in more than one entry when the name is long.
std::vector<TSuspEntry> AlternateName(const std::string &utf8Name);
// SL, in more than one entry when the target is long.
std::vector<TSuspEntry> SymbolicLink(const std::string &target);
// The part of an NM or SL entry that fits in `room` bytes, marked as continued, and the rest:
// the name's bytes or the link's whole components. False for another entry or when none fits.
bool SplitEntry(const TSuspEntry &entry, size_t room, TSuspEntry *head, TSuspEntry *tail);
// CL, PL and RE of a directory moved out of a hierarchy too deep for ISO 9660.
TSuspEntry ChildLink(uint32_t sector);
TSuspEntry ParentLink(uint32_t sector);
TSuspEntry Relocated();
// CE: the rest of the record's system use lies at that sector and offset.
TSuspEntry Continuation(uint32_t sector, uint32_t offset, uint32_t length);
constexpr size_t ContinuationLength = 28;

// The longest symbolic link target the writer records.
constexpr size_t MaxLinkTarget = 1024;
