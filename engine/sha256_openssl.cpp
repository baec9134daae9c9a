// TSha256 over libcrypto's EVP interface.
#include "sha256.h"

#include <openssl/evp.h>

// Hashes through an EVP context that TState owns; Ok turns false at the first failed call, and
// from then on the digest is empty.
struct TSha256::TState {
    EVP_MD_CTX *Context = nullptr;
    bool Ok = false;
};

TSha256::TSha256() : State(std::make_unique<TState>()) {
    State->Context = EVP_MD_CTX_new();
    State->Ok = State->Context && EVP_DigestInit_ex(State->Context, EVP_sha256(), nullptr) == 1;
}

TSha256::~TSha256() { EVP_MD_CTX_free(State->Context); }

void TSha256::Update(const void *data, size_t n) {
    if (State->Ok && n > 0)
        State->Ok = EVP_DigestUpdate(State->Context, data, n) == 1;
}

std::string TSha256::HexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    bool ok = State->Ok && EVP_DigestFinal_ex(State->Context, digest, &n) == 1;
    // A finalized context takes no more data, so a later Update or second HexDigest must find Ok
    // false.
    State->Ok = false;
    return ok ? HexOfDigest(digest, n) : std::string();
}
