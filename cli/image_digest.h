// The SHA-256 of a file, from the system's library (libcrypto; CNG on Windows).
#pragma once
#include <string>

// The digest in lower-case hex, as sha256sum prints it; False with the reason when the file
// cannot be read.
bool FileSha256(const std::string &path, std::string *hex, std::string *why);
