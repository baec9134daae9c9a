// ImageUnit: what the window asks of the files its fields name. Names are UTF-8.
#pragma once
#include <filesystem>
#include <string>

std::filesystem::path PathOf(const std::string &utf8);
std::string Utf8Of(const std::filesystem::path &path);

bool IsFolder(const std::string &name);
// An existing entry that is not a folder.
bool FileExists(const std::string &name);
// Why the image field's file could not be opened for a verify.
std::string OpenFailureReason(const std::string &name);
// The absolute name with links resolved; empty when it does not exist.
std::string CanonicalName(const std::string &name);
// The last part of a folder's name ("src" of "/tmp/src/"); empty for a root.
std::string FolderName(const std::string &folder);
