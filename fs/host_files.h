// What the writer asks of the host's file system, one file per system behind it.
#pragma once
#include "fs/fs_node.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct THostStat {
    TFsKind Kind = TFsKind::File;
    bool Special = false; // a FIFO, socket or device: nothing a disc can hold
    uint64_t Size = 0;
    int64_t Modified = 0;
    uint32_t Mode = 0;
    std::string LinkTarget;
    // A file of more than one name (hard links): the volume and the file's number on it,
    // alike for every name; 0 and 0 for a file of one name.
    uint64_t Device = 0;
    uint64_t FileId = 0;
};

// A name as the host's folder lists it: its text, and for a POSIX name that is not valid
// UTF-8 its bytes (TFsNode::RawName).
struct THostName {
    std::u16string Name;
    std::string Raw;
};
THostName HostName(const std::filesystem::path &name);

// A path given in the system's code page as the writer's input takes it (fs_input.h): on
// POSIX its bytes as they are, a path being bytes there; on Windows its text in UTF-8.
std::string HostArgument(const std::string &systemText);

// The entry itself, not what a link points to. False, with the reason, when it cannot be had.
bool StatHostPath(const std::filesystem::path &path, THostStat *out, std::string *error);

// The names in the folder ("." and ".." left out), in no particular order.
bool ListHostFolder(const std::filesystem::path &path, std::vector<std::filesystem::path> *names,
                    std::string *error);

// Asks the system to bring a part of the file into its cache in the background, so that the
// read that follows finds it there; nothing is read here, and a failure is no error.
void PrefetchHostFile(const std::filesystem::path &path, uint64_t offset, uint64_t length);
