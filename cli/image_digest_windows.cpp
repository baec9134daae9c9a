// SHA-256 through the CNG (BCrypt) functions.
#include "image_digest.h"

#include <windows.h>

#include <bcrypt.h>

#include <cstdio>
#include <vector>

// A single ok flag carries the state through all steps, so that a failure anywhere still reaches
// the cleanup below. *hex is changed only on success.
bool FileSha256(const std::string &path, std::string *hex, std::string *why) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *why = "cannot open " + path;
        return false;
    }
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // These functions return a negative status on failure. The && keeps the hash from being
    // created without an open provider.
    bool ok = BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0) >= 0 &&
              BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0) >= 0;
    std::vector<unsigned char> chunk(size_t(1) << 20);
    for (size_t n; ok && (n = std::fread(chunk.data(), 1, chunk.size(), file)) > 0;)
        ok = BCryptHashData(hash, chunk.data(), ULONG(n), 0) >= 0;
    // The loop also ends on a read error, which would leave the digest covering only part of the
    // file.
    ok = ok && !std::ferror(file);
    unsigned char digest[32];
    ok = ok && BCryptFinishHash(hash, digest, sizeof digest, 0) >= 0;
    // Released in the reverse order of creation; a handle that is still null was never opened and
    // is skipped.
    if (hash)
        BCryptDestroyHash(hash);
    if (alg)
        BCryptCloseAlgorithmProvider(alg, 0);
    std::fclose(file);
    if (!ok) {
        *why = "the digest of " + path + " could not be computed";
        return false;
    }
    hex->clear();
    static const char Digits[] = "0123456789abcdef";
    // Two digits for each byte, high half first: 0x0F adds "0f".
    for (unsigned char b : digest)
        *hex += {Digits[b >> 4], Digits[b & 15]};
    return true;
}
