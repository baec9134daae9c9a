// The hex form of a digest, shared by the systems' hash seams, and the digest of a file.
#include "sha256.h"

#include <fstream>
#include <vector>

// Turns digest bytes into lowercase hex, high nibble first (0x3A gives "3a"), and hashes a file
// through TSha256 in 1 MiB chunks, so memory use does not grow with the file.
std::string HexOfDigest(const unsigned char *digest, size_t n) {
    static const char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        hex += Digits[digest[i] >> 4];
        hex += Digits[digest[i] & 15];
    }
    return hex;
}

bool FileSha256(const std::string &path, std::string *hex, std::string *why) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *why = "it cannot be opened";
        return false;
    }
    TSha256 digest;
    std::vector<char> chunk(size_t(1) << 20);
    // The last, short read sets the stream's fail state but still leaves its bytes in the chunk;
    // without the gcount test the file's tail would go unhashed.
    while (file.read(chunk.data(), std::streamsize(chunk.size())) || file.gcount() > 0)
        digest.Update(chunk.data(), size_t(file.gcount()));
    if (file.bad()) {
        *why = "it cannot be read";
        return false;
    }
    *hex = digest.HexDigest();
    if (hex->empty())
        *why = "the system's library made no SHA-256";
    return !hex->empty();
}
