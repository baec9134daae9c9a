// Source trees written for a test and the ISO 9660 images that genisoimage or xorriso make
// of them, with the options a user would give (in mkisofs form: -J, -joliet-long, -C, -M).
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct TSourceFile {
    std::string Path; // relative, with "/" between its parts
    int64_t Size = 0;
    int64_t UnixTime = 0; // the file's modification time; 0 leaves it at now
};

// Writes the files (and the folders they lie in) below the root.
void WriteSourceTree(const std::filesystem::path &root, const std::vector<TSourceFile> &files);

enum class TIsoTool { Genisoimage, Xorriso };

const char *ToolName(TIsoTool tool);
bool HaveTool(TIsoTool tool);

// Makes the image of the folder; recording dates are written in UTC. False, with the tool's
// own words, when it failed.
bool MakeIso(TIsoTool tool, const std::string &options, const std::filesystem::path &source,
             const std::filesystem::path &image, std::string *error);

// Sectors of 2048 bytes that the file fills.
uint32_t SectorsOfFile(const std::filesystem::path &file);

// Output of a shell command (stdout only), and whether it exited 0.
bool RunCommand(const std::string &command, std::string *out);
