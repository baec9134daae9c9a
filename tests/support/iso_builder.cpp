// Hand-made ISO 9660 images: descriptors and directory records put byte by byte.
#include "iso_builder.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace {

// ECMA-119 7.3.3: little-endian, then big-endian.
void PutBoth32(uint8_t *p, uint32_t v) {
    // For 0x0800 the eight bytes come out as 00 08 00 00 00 00 08 00: p[i] counts up for the
    // little-endian half while p[7 - i] counts down for the big-endian one.
    for (int i = 0; i < 4; ++i) {
        p[i] = uint8_t(v >> (8 * i));
        p[7 - i] = uint8_t(v >> (8 * i));
    }
}

// The identifier follows 33 fixed bytes, and one of even length gets a padding byte so that the
// system use starts at an even offset: "AB" gives 33 + 2 + 1 = 36. LengthByte and IdLengthByte
// change only the recorded numbers, not where the real bytes lie.
std::vector<uint8_t> Encode(const TRawRecord &r) {
    const size_t padded = 33 + r.Id.size() + (r.Id.size() % 2 == 0 ? 1 : 0);
    const size_t natural = (padded + r.SystemUse.size() + 1) & ~size_t(1);
    const size_t length = r.LengthByte >= 0 ? size_t(r.LengthByte) : natural;
    // The buffer takes the larger length, so a LengthByte that is too small still leaves room for
    // the true content, and one that is too large adds zeros.
    std::vector<uint8_t> bytes(std::max(natural, length), 0);
    bytes[0] = uint8_t(length);
    PutBoth32(&bytes[2], r.Extent);
    PutBoth32(&bytes[10], r.DataLength);
    std::copy(r.Date.begin(), r.Date.end(), bytes.begin() + 18);
    bytes[25] = r.Flags;
    bytes[28] = bytes[31] = 1; // volume sequence number
    bytes[32] = uint8_t(r.IdLengthByte >= 0 ? r.IdLengthByte : int(r.Id.size()));
    std::memcpy(&bytes[33], r.Id.data(), r.Id.size());
    std::memcpy(&bytes[padded], r.SystemUse.data(), r.SystemUse.size());
    return bytes;
}

} // namespace

TRawRecord FileRecord(const std::string &id, uint32_t extent, uint32_t size) {
    TRawRecord r;
    r.Id = id;
    r.Extent = extent;
    r.DataLength = size;
    return r;
}

TRawRecord DirRecord(const std::string &id, uint32_t extent, uint32_t size) {
    TRawRecord r = FileRecord(id, extent, size);
    r.Flags = 0x02;
    return r;
}

std::string Utf16Id(const std::u16string &name) {
    std::string id;
    for (char16_t unit : name) {
        id += char(unit >> 8);
        id += char(unit & 0xFF);
    }
    return id;
}

void TIsoBuilder::Descriptor(uint32_t lba, uint8_t type, uint32_t rootExtent, uint32_t rootLength) {
    uint8_t *d = &Image.at(size_t(lba) * 2048);
    d[0] = type;
    std::memcpy(d + 1, "CD001", 5);
    d[6] = 1;
    if (type == 2)
        std::memcpy(d + 88, "%/E", 3); // Joliet's escape sequence: UCS-2 level 3
    // The root identifier is a single zero byte, so the record is 33 + 1 = 34 bytes without
    // padding, exactly what is copied below.
    const std::vector<uint8_t> root =
        Encode(DirRecord(std::string(1, '\0'), rootExtent, rootLength));
    std::memcpy(d + 156, root.data(), 34);
}

size_t TIsoBuilder::Records(uint32_t lba, const std::vector<TRawRecord> &records, size_t offset) {
    for (const TRawRecord &r : records) {
        const std::vector<uint8_t> bytes = Encode(r);
        // What runs past the sector is cut there, as the disc would hold it.
        const size_t room = 2048 - std::min<size_t>(offset, 2048);
        // A 40-byte record at offset 2040 has room for 8 bytes. From 2048 on the room is 0, and
        // the clamp to 2047 keeps the address inside the sector.
        std::memcpy(&Image.at(size_t(lba) * 2048 + std::min<size_t>(offset, 2047)), bytes.data(),
                    std::min(room, bytes.size()));
        // The offset advances by the full record even when it was cut, so the result can exceed
        // 2048.
        offset += bytes.size();
    }
    return offset;
}

size_t TIsoBuilder::Directory(uint32_t lba, uint32_t parent, const std::vector<TRawRecord> &records,
                              uint32_t length, const std::string &ownSystemUse) {
    // The identifiers 0 and 1 stand for the directory itself and its parent, and must come first
    // in this order. The length goes only into the directory's own record; no further sectors are
    // written for it.
    std::vector<TRawRecord> all{DirRecord(std::string(1, '\0'), lba, length),
                                DirRecord(std::string(1, '\1'), parent)};
    all[0].SystemUse = ownSystemUse;
    all.insert(all.end(), records.begin(), records.end());
    return Records(lba, all, 0);
}

void TIsoBuilder::Put(uint32_t lba, size_t offset, const std::string &bytes) {
    // The last byte is checked before the copy, so a run past the image changes nothing. Unlike
    // Records, the bytes may cross into the next sector.
    Image.at(size_t(lba) * 2048 + offset + bytes.size() - 1); // throws when it runs past
    std::memcpy(&Image.at(size_t(lba) * 2048 + offset), bytes.data(), bytes.size());
}

void TIsoBuilder::Save(const std::filesystem::path &path) const {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(Image.data()), std::streamsize(Image.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}
