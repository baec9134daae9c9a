// SHA-256 of data that arrives in pieces, from the system's library (libcrypto, or CNG on
// Windows): digests that users compare with sha256sum must not hinge on code of our own.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

class TSha256 {
  public:
    TSha256();
    ~TSha256();
    TSha256(const TSha256 &) = delete;
    TSha256 &operator=(const TSha256 &) = delete;

    void Update(const void *data, size_t n);
    // The digest in lowercase hex; ends the hashing (Update after it is ignored). "" when the
    // library failed.
    std::string HexDigest();

    struct TState;

  private:
    std::unique_ptr<TState> State;
};

// The 32 bytes of a digest in lowercase hex.
std::string HexOfDigest(const unsigned char *digest, size_t n);

// The SHA-256 of a whole file; False with the reason when it cannot be read or hashed.
bool FileSha256(const std::string &path, std::string *hex, std::string *why);
