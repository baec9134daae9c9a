// TDigestPipe: batches of 2 MiB, each hashed by a task of its own while the next fills.
#include "digest_pipe.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t BatchBytes = size_t(2) << 20;
} // namespace

TDigestPipe::TDigestPipe(int64_t bytes) : Left(bytes) { Filling.reserve(BatchBytes); }

TDigestPipe::~TDigestPipe() {
    if (Pending.valid())
        Pending.wait();
}

void TDigestPipe::Add(const void *data, size_t n) {
    auto *bytes = static_cast<const uint8_t *>(data);
    n = size_t(std::min<int64_t>(int64_t(n), Left));
    Left -= int64_t(n);
    while (n > 0) {
        size_t part = std::min(n, BatchBytes - Filling.size());
        Filling.insert(Filling.end(), bytes, bytes + part);
        bytes += part;
        n -= part;
        if (Filling.size() == BatchBytes)
            Flush();
    }
}

// The task touches Hashing and Digest alone, and only until it is waited for.
void TDigestPipe::Flush() {
    if (Pending.valid())
        Pending.wait();
    std::swap(Filling, Hashing);
    Filling.clear();
    Filling.reserve(BatchBytes);
    Pending =
        std::async(std::launch::async, [this] { Digest.Update(Hashing.data(), Hashing.size()); });
}

std::string TDigestPipe::Finish() {
    if (!Filling.empty())
        Flush();
    if (Pending.valid())
        Pending.wait();
    return Left == 0 ? Digest.HexDigest() : std::string();
}
