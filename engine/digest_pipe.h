// SHA-256 of data that arrives in blocks, hashed on a second thread one batch behind: the
// hashing of a batch overlaps the reading of the next, so a job that hashes as it reads goes
// at the pace of the slower of the two instead of their sum.
#pragma once
#include "sha256.h"

#include <cstddef>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

class TDigestPipe {
  public:
    // Hashes the first `bytes` bytes that Add is given; the rest is passed over.
    explicit TDigestPipe(int64_t bytes);
    ~TDigestPipe();
    TDigestPipe(const TDigestPipe &) = delete;
    TDigestPipe &operator=(const TDigestPipe &) = delete;

    void Add(const void *data, size_t n);
    // The digest in lowercase hex once all the bytes have come; "" before (or when the library
    // failed). Ends the hashing.
    std::string Finish();

  private:
    void Flush();
    TSha256 Digest;
    int64_t Left;
    std::vector<uint8_t> Filling, Hashing;
    std::future<void> Pending; // hashes Hashing
};
