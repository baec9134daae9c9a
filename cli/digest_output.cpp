// SHA-256 output of the commands and the sha256sum file format ("HEX  NAME", a second
// character '*' before NAME marking binary mode).
#include "digest_output.h"

#include "json_output.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>

namespace {
// 256 bits at four bits per hex digit.
constexpr size_t DigestDigits = 64;

// Gives the digest in lowercase, or "" when the length or any character is wrong; callers use the
// empty string as their test.
std::string HexDigestOf(const std::string &text) {
    if (text.size() != DigestDigits ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return "";
    std::string hex = text;
    std::transform(hex.begin(), hex.end(), hex.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return hex;
}
} // namespace

void PrintImageDigest(TZavBurnerPro &burner) {
    if (std::string hex = burner.GetImageSha256(); !hex.empty()) {
        std::cout << "SHA-256 of the image: " << hex << '\n';
        JsonResult()["image_sha256"] = hex;
    }
}

void PrintDiscDigest(TZavBurnerPro &burner) {
    if (std::string hex = burner.GetDiscSha256(); !hex.empty()) {
        std::cout << "SHA-256 read from the disc: " << hex << '\n';
        JsonResult()["disc_sha256"] = hex;
    }
}

bool WriteSha256File(const std::string &file, const std::string &hex, const std::string &name) {
    // Tested before the file is opened, since opening truncates it: without a digest an existing
    // file keeps its contents.
    if (hex.empty()) {
        std::cerr << "plivanto-cli: --sha256 " << file << ": no digest was made\n";
        return false;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << hex << "  " << name << '\n';
    // Closing flushes the buffered line, and a failure there sets the stream's state. The test
    // after it thus covers opening, writing and flushing together.
    out.close();
    if (out)
        return true;
    std::cerr << "plivanto-cli: --sha256 " << file << ": the file cannot be written\n";
    return false;
}

TExpectedDigest ParseExpectedDigest(const std::string &argument) {
    // The digest form is tried first, so a file whose name is itself 64 hex digits is not opened
    // unless a path such as "./" precedes it.
    if (std::string hex = HexDigestOf(argument); !hex.empty())
        return {hex, ""};
    std::ifstream in(argument, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line))
        return {};
    // A line shorter than 64 characters yields a shorter piece, which HexDigestOf turns into "".
    TExpectedDigest expected{HexDigestOf(line.substr(0, DigestDigits)), ""};
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // A line with the digest alone is accepted, with no name. This comes after the '\r' is
    // dropped, so a CRLF file passes as well.
    if (expected.Hex.empty() || line.size() == DigestDigits)
        return expected;
    // Index 64 must be a space and index 65 is the mode character, which is skipped unchecked; the
    // name starts at 66. The length test also keeps the substr below from throwing.
    if (line.size() < DigestDigits + 2 || line[DigestDigits] != ' ')
        return {};
    expected.Name = line.substr(DigestDigits + 2);
    return expected;
}
