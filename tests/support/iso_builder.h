// A writer of ISO 9660 images whose every byte the test chooses: the discs with broken
// records, cycles and absurd lengths that no mastering tool makes.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct TRawRecord {
    std::string Id; // the identifier bytes as recorded
    uint32_t Extent = 0;
    uint32_t DataLength = 0;
    uint8_t Flags = 0;
    std::array<uint8_t, 6> Date = {121, 3, 4, 5, 6, 7}; // 2021-03-04 05:06:07
    int LengthByte = -1;                                // -1: the record's true length
    int IdLengthByte = -1;                              // -1: the identifier's true length
    std::string SystemUse; // after the identifier and its padding byte (SUSP entries)
};

TRawRecord FileRecord(const std::string &id, uint32_t extent, uint32_t size);
TRawRecord DirRecord(const std::string &id, uint32_t extent, uint32_t size = 2048);
// The identifier bytes of a name in UTF-16 big-endian, as a supplementary descriptor has it.
std::string Utf16Id(const std::u16string &name);

class TIsoBuilder {
  public:
    explicit TIsoBuilder(uint32_t sectors) : Image(size_t(sectors) * 2048) {}

    // A volume descriptor (1 primary, 2 supplementary of Joliet) whose root record names the
    // extent.
    void Descriptor(uint32_t lba, uint8_t type, uint32_t rootExtent, uint32_t rootLength = 2048);
    // The records one after another from the offset of the sector on; returns the offset
    // after the last one.
    size_t Records(uint32_t lba, const std::vector<TRawRecord> &records, size_t offset = 0);
    // A directory's first sector: its own record (with that system use) and its parent's,
    // then the records.
    size_t Directory(uint32_t lba, uint32_t parent, const std::vector<TRawRecord> &records,
                     uint32_t length = 2048, const std::string &ownSystemUse = {});
    // Bytes put at that sector and offset (a continuation area, say).
    void Put(uint32_t lba, size_t offset, const std::string &bytes);

    const std::vector<uint8_t> &Bytes() const { return Image; }
    void Save(const std::filesystem::path &path) const;

  private:
    std::vector<uint8_t> Image;
};
