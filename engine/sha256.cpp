// The hex form of a digest, shared by the systems' hash seams.
#include "sha256.h"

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
