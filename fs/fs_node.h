// The input of the file-system writer: files, folders and symbolic links as they are to stand
// on the disc, new ones read from the host and imported ones kept where they lie.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class TFsKind : uint8_t { File, Directory, Symlink };

struct TFsNode {
    std::u16string Name; // empty for the root
    // The host's bytes of a name that is not valid UTF-8, which Rock Ridge records as they
    // are (`Name` then holds each stray byte as the Latin-1 character of its value); empty
    // for every other name.
    std::string RawName;
    TFsKind Kind = TFsKind::File;
    uint64_t Size = 0;
    int64_t Modified = 0;           // UTC, seconds since 1970-01-01
    uint32_t Mode = 0;              // POSIX permission bits; the type bits follow Kind
    std::string LinkTarget;         // UTF-8
    std::filesystem::path HostPath; // empty for imported entries and made-up folders
    // A host file of more than one name: alike on each of them, whose names share one extent
    // on the disc; 0 and 0 for any other entry.
    uint64_t HostDevice = 0;
    uint64_t HostFileId = 0;
    // An entry of an earlier session: its data lies on the disc from this sector on and is
    // never read again.
    bool OnDisc = false;
    uint32_t DiscSector = 0;
    std::vector<std::unique_ptr<TFsNode>> Children;

    TFsNode *Child(std::u16string_view name) const;
};

// A node's name or host path as UTF-8 text for messages.
std::string NameText(std::u16string_view name);
// The name as a POSIX system has it: the host's bytes, else the name's UTF-8.
std::string PosixName(const TFsNode &node);
// The name of bytes from a POSIX host: their UTF-8 text, or when they are not valid UTF-8, the
// text with each stray byte read as Latin-1 and the bytes in `raw`.
std::u16string NameFromBytes(std::string_view bytes, std::string *raw);
std::string PathText(const std::filesystem::path &path);
// The path as an argument of the writer's input (UTF-8 text that PathFromUtf8 takes back): its
// UTF-8, or on POSIX, when it is not valid UTF-8, its bytes as they are.
std::string PathArgument(const std::filesystem::path &path);
// The path a UTF-8 text names, on every system (a narrow path is the ANSI code page on Windows).
std::filesystem::path PathFromUtf8(const std::string &text);
