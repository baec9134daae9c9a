// The records of the imported directory tree: one TFileEntry per file or directory, one
// TDirNode per directory, and the two tables that own them all (TImportedTree, embedded in
// the burn context).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

// Capacities. An add that would go beyond them is refused (the add returns nullptr), and so
// is a directory whose path, as DirectoryPath builds it, would exceed MaxPathLength.
constexpr int MaxFileEntries = 200000;
constexpr int MaxDirNodes = 65000; // the root included
constexpr int MaxPathLength = 2047;
constexpr int MaxLongNameLength = 217;

constexpr uint32_t FileAttributeDirectory = 0x10;
constexpr uint32_t FileAttributeNormal = 0x80;

// Calendar date and time, laid out as the Windows SYSTEMTIME; DayOfWeek 0 is Sunday.
struct TSystemTime {
    uint16_t Year;
    uint16_t Month;
    uint16_t DayOfWeek;
    uint16_t Day;
    uint16_t Hour;
    uint16_t Minute;
    uint16_t Second;
    uint16_t Milliseconds;
};

struct TDirNode;

struct TFileEntry {
    char ShortName[16];
    char16_t *LongName;   // (LongNameLength + 5) units
    char16_t *NameCopy;   // (LongNameLength + 1) units
    TSystemTime Modified; // local time
    uint64_t Size;
    uint32_t StartSector;
    uint8_t OnDisc;
    uint32_t Attributes;
    uint8_t ShortNameLength;
    uint8_t LongNameLength;
    TFileEntry *Next;
    TDirNode *SubDir;
};

struct TDirNode {
    TDirNode *Parent;   // the root points to itself
    char16_t *LongName; // nullptr for the root
    char ShortName[38];
    uint8_t ShortNameLength;
    uint8_t LongNameLength;
    TFileEntry *FirstEntry;
};

// What the caller knows of a file or directory, with the fields of WIN32_FIND_DATAW that the
// tree uses. The names are zero-terminated unless they fill their arrays.
struct TFindData {
    uint32_t FileAttributes;
    uint64_t LastWriteTime; // UTC, 100 ns units since 1601-01-01
    uint32_t FileSizeHigh;
    uint32_t FileSizeLow;
    char16_t FileName[260];
    char16_t AlternateFileName[14];
};

// The deleters free a record's name buffers and then the record.
struct TFileEntryDeleter {
    void operator()(TFileEntry *entry) const noexcept;
};
struct TDirNodeDeleter {
    void operator()(TDirNode *node) const noexcept;
};

// The tables own every record and name buffer; FileTable[i] for i below FileCount, in creation
// order. Only the tree operations change them; the counts always equal the tables' sizes.
struct TImportedTree {
    std::vector<std::unique_ptr<TFileEntry, TFileEntryDeleter>> FileTable;
    int FileCount = 0;
    std::vector<std::unique_ptr<TDirNode, TDirNodeDeleter>> DirTable;
    int DirCount = 0;
    TDirNode *Root = nullptr;
};
