// The SHA-256 lines of burn and verify, the sha256sum file of --sha256, and the digest that
// verify --expect takes.
#pragma once
#include "component/qrxZavBPro.h"

#include <string>

// Prints "SHA-256 of the image: HEX" when the last burn made a digest.
void PrintImageDigest(TZavBurnerPro &burner);
// Prints "SHA-256 read from the disc: HEX" when the last verify made a digest.
void PrintDiscDigest(TZavBurnerPro &burner);
// Writes the line that `sha256sum -c` reads ("HEX  NAME") to file; False, said on stderr,
// when there is no digest or the file cannot be written.
bool WriteSha256File(const std::string &file, const std::string &hex, const std::string &name);

struct TExpectedDigest {
    std::string Hex;  // lowercase; "" when the argument was neither a digest nor such a file
    std::string Name; // the name on the sha256sum file's line ("" when a digest was given)
};
// --expect: a SHA-256 in hex, or a sha256sum file whose first line gives one.
TExpectedDigest ParseExpectedDigest(const std::string &argument);
