// SHA-256 through libcrypto's EVP interface.
#include "image_digest.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

// On failure only *why is set and *hex keeps its old content; on success it is the other way
// round.
bool FileSha256(const std::string &path, std::string *hex, std::string *why) {
    // The deleters close the file and free the context on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "rb"),
                                                          &std::fclose);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX *)> md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!file || !md || !EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr)) {
        *why = file ? "no SHA-256 in the system's library" : std::strerror(errno);
        return false;
    }
    // Reading in chunks of 1 MiB keeps memory use the same for an image of any size.
    std::vector<unsigned char> chunk(size_t(1) << 20);
    for (size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0;)
        EVP_DigestUpdate(md.get(), chunk.data(), n);
    // std::fread returns 0 at the end of the file and on an error alike; only std::ferror tells a
    // partial digest from a full one.
    if (std::ferror(file.get())) {
        *why = std::strerror(errno);
        return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(md.get(), digest, &length);
    hex->clear();
    static const char Digits[] = "0123456789abcdef";
    // The high half of each byte comes first: 0xA5 adds "a5", and the 32 bytes of SHA-256 give 64
    // digits.
    for (unsigned int i = 0; i < length; ++i)
        *hex += {Digits[digest[i] >> 4], Digits[digest[i] & 15]};
    return true;
}
