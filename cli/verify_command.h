// `verify [IMAGE]`: reads the disc back, against an image or the imported files, with a live
// progress line; or, with --expect, reads it for its SHA-256 and compares that.
#pragma once
#include "component/qrxZavBPro.h"

#include <cstdint>
#include <functional>
#include <string>

struct TVerifyOptions {
    std::string Image;
    std::string Sha256File; // --sha256: where the digest read goes, as sha256sum writes it
    std::string Expect;     // --expect: a SHA-256, or a sha256sum file
    int64_t Size = 0;       // --size: the bytes to read with --expect (0: as the disc tells)
};

// Runs the verify to its end; the exit code (0 when every sector matched or was read, else 1;
// 2 for an --expect that gives no digest).
int RunVerify(TZavBurnerPro &burner, const TVerifyOptions &options);
// The verify job that `start` begins, with its progress line and outcome; startNote is the
// note shown when the start is refused ("" for none). With expectedHex the disc's digest must
// be that one.
int RunVerifyJob(TZavBurnerPro &burner, const std::function<bool()> &start,
                 const std::string &startNote, const std::string &expectedHex = "");
