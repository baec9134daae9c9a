// TSha256 over Windows' CNG (bcrypt) hash functions.
#include "sha256.h"

#include <windows.h>

#include <bcrypt.h>

#include <vector>

namespace {
// Feeds data to a CNG hash object held in TState, whose Ok flag carries a failure forward: once it
// is false, updates do nothing and the digest comes out empty. Finishing clears it too, so one
// object yields one digest.
bool Succeeded(NTSTATUS status) { return status >= 0; }
} // namespace

struct TSha256::TState {
    BCRYPT_ALG_HANDLE Algorithm = nullptr;
    BCRYPT_HASH_HANDLE Hash = nullptr;
    bool Ok = false;
};

TSha256::TSha256() : State(std::make_unique<TState>()) {
    TState &s = *State;
    s.Ok =
        Succeeded(BCryptOpenAlgorithmProvider(&s.Algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
        Succeeded(BCryptCreateHash(s.Algorithm, &s.Hash, nullptr, 0, nullptr, 0, 0));
}

TSha256::~TSha256() {
    // The hash goes before the provider it was created from; a handle is still null where the
    // constructor failed early.
    if (State->Hash)
        BCryptDestroyHash(State->Hash);
    if (State->Algorithm)
        BCryptCloseAlgorithmProvider(State->Algorithm, 0);
}

// BCryptHashData takes a ULONG count: large pieces go in parts.
void TSha256::Update(const void *data, size_t n) {
    auto *bytes = static_cast<const unsigned char *>(data);
    while (State->Ok && n > 0) {
        // At most 1 GiB a call: 2.5 GiB goes as 1, 1 and 0.5.
        ULONG part = ULONG(n > 0x40000000 ? 0x40000000 : n);
        State->Ok = Succeeded(BCryptHashData(State->Hash, PUCHAR(bytes), part, 0));
        bytes += part;
        n -= part;
    }
}

std::string TSha256::HexDigest() {
    unsigned char digest[32];
    bool ok = State->Ok && Succeeded(BCryptFinishHash(State->Hash, digest, sizeof digest, 0));
    State->Ok = false;
    return ok ? HexOfDigest(digest, sizeof digest) : std::string();
}
