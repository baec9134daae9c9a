// UDF field encoders (ECMA-167 1/7, 3/7, 4/7 and the OSTA UDF 1.02 profile of them).
#include "fs/udf_records.h"

#include "fs/byte_order.h"
#include "fs/disc_time.h"
#include "fs/fs_node.h"
#include "fs/iso_directory.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {
// The CRC of each byte value, a byte at a time: every file entry and identifier carries a CRC,
// and a disc of many files has hundreds of thousands of them.
constexpr std::array<uint16_t, 256> CrcTable = [] {
    // Entry b is the register after the eight bits of b have passed through an empty one. For 1
    // the set bit reaches the top after seven shifts and the eighth folds in the polynomial:
    // 0x1021.
    std::array<uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        auto crc = uint16_t(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = uint16_t(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
        table[byte] = crc;
    }
    return table;
}();
} // namespace

uint16_t UdfCrc(const uint8_t *data, size_t size) {
    uint16_t crc = 0;
    // The register's top byte and the data byte together pick the entry, which stands in for eight
    // single-bit steps.
    for (size_t i = 0; i < size; ++i)
        crc = uint16_t(crc << 8 ^ CrcTable[(crc >> 8 ^ data[i]) & 0xFF]);
    return crc;
}

void PutUdfTag(uint8_t *d, uint16_t id, uint32_t location, size_t size) {
    PutLE16(d, id);
    PutLE16(d + 2, 2); // descriptor version of NSR02
    d[4] = 0;
    d[5] = 0;
    PutLE16(d + 6, 0); // serial number
    // The tag itself takes 16 bytes, so `size` must be at least that or the subtraction wraps.
    const size_t body = size - 16;
    PutLE16(d + 8, UdfCrc(d + 16, body));
    PutLE16(d + 10, uint16_t(body));
    PutLE32(d + 12, location);
    // Summed last, since it covers the CRC and the other tag fields; byte 4, its own place, is
    // left out.
    uint8_t sum = 0;
    for (int i = 0; i < 16; ++i)
        sum = uint8_t(sum + (i == 4 ? 0 : d[i]));
    d[4] = sum;
}

std::string UdfCs0(std::u16string_view text, size_t maxBytes) {
    // One character above 0xFF makes the whole name 16-bit, which halves how many fit.
    const bool narrow = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x100; });
    std::string out(1, char(narrow ? 8 : 16));
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (narrow) {
            if (out.size() + 1 > maxBytes)
                break;
            out += char(c);
            continue;
        }
        const bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() &&
                          text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
        // Stops before a pair that doesn't fit whole: at 253 of 255 bytes a single unit still goes
        // in, a pair does not.
        if (out.size() + (pair ? 4 : 2) > maxBytes)
            break;
        for (size_t k = 0; k < (pair ? 2u : 1u); ++k) {
            out += char(text[i + k] >> 8);
            out += char(text[i + k] & 0xFF);
        }
        i += pair;
    }
    return out;
}

void PutDstring(uint8_t *field, size_t width, std::u16string_view text) {
    std::memset(field, 0, width);
    // An empty text leaves the field all zero, without even a compression id.
    if (text.empty())
        return;
    // The last byte is kept for the length: a field of 32 holds 30 narrow characters or 15 wide
    // ones behind the compression id.
    const std::string cs0 = UdfCs0(text, width - 1);
    std::memcpy(field, cs0.data(), cs0.size());
    field[width - 1] = uint8_t(cs0.size());
}

void PutCharspec(uint8_t *field) {
    std::memset(field, 0, 64);
    const char info[] = "OSTA Compressed Unicode";
    // Byte 0 stays 0 for the CS0 type, and the string goes in without its terminating zero.
    std::memcpy(field + 1, info, sizeof info - 1);
}

void PutEntityId(uint8_t *field, std::string_view id, TEntitySuffix suffix) {
    std::memset(field, 0, 32);
    std::memcpy(field + 1, id.data(), std::min<size_t>(id.size(), 23));
    // Domain and UDF suffixes begin with the revision; an implementation's stays zero.
    if (suffix != TEntitySuffix::Implementation)
        PutLE16(field + 24, UdfRevision);
}

void PutUdfTime(uint8_t *field, int64_t unixTime) { UdfTimestamp(unixTime, field); }

void PutExtent(uint8_t *field, uint32_t bytes, uint32_t sector) {
    PutLE32(field, bytes);
    PutLE32(field + 4, sector);
}

void PutLongAd(uint8_t *field, uint32_t bytes, uint32_t block) {
    // Clears the partition number and the implementation bytes behind the block as well.
    std::memset(field, 0, 16);
    PutLE32(field, bytes);
    PutLE32(field + 4, block);
}

// The top two bits of the length hold the extent's type, so lengths below 2^30 mean recorded data.
void PutShortAd(uint8_t *field, uint32_t bytes, uint32_t block) {
    PutLE32(field, bytes);
    PutLE32(field + 4, block);
}

std::string UdfPathComponents(std::string_view target) {
    enum : uint8_t { Root = 2, Parent = 3, Current = 4, Named = 5 };
    std::string out;
    auto component = [&out](uint8_t type, const std::string &id) {
        out += char(type);
        out += char(id.size());
        out += std::string(2, '\0'); // version 0
        out += id;
    };
    // The empty part before the slash adds nothing in the loop, so the root is recorded here:
    // "/usr/../x" gives root, "usr", parent, "x".
    if (target.substr(0, 1) == "/")
        component(Root, {});
    while (!target.empty()) {
        const size_t slash = target.find('/');
        const std::string_view part = target.substr(0, slash);
        target = slash == std::string_view::npos ? std::string_view() : target.substr(slash + 1);
        std::string raw;
        if (part == "..")
            component(Parent, {});
        else if (part == ".")
            component(Current, {});
        else if (!part.empty()) // POSIX reads "a//b" as "a/b"
            component(Named, UdfCs0(NameFromBytes(part, &raw)));
    }
    return out;
}
