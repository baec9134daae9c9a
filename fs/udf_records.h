// UDF building blocks (ECMA-167 with the OSTA UDF 1.02 profile): descriptor tags with their
// CRC, CS0 text, entity identifiers, timestamps and extent addresses, encoded into bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr size_t UdfBlockSize = 2048;
constexpr uint16_t UdfRevision = 0x0102;

enum TUdfTagId : uint16_t {
    UdfPrimaryVolumeTag = 1,
    UdfAnchorTag = 2,
    UdfImplementationUseTag = 4,
    UdfPartitionTag = 5,
    UdfLogicalVolumeTag = 6,
    UdfUnallocatedSpaceTag = 7,
    UdfTerminatingTag = 8,
    UdfIntegrityTag = 9,
    UdfFileSetTag = 256,
    UdfFileIdTag = 257,
    UdfFileEntryTag = 261,
};

// CRC-CCITT (x^16 + x^12 + x^5 + 1, starting from 0) of a descriptor's body.
uint16_t UdfCrc(const uint8_t *data, size_t size);

// Fills the 16-byte tag at the start of a descriptor of `size` bytes whose body is written:
// the CRC covers the body, the checksum the tag itself.
void PutUdfTag(uint8_t *descriptor, uint16_t id, uint32_t location, size_t size);

// A name in CS0: the compression id 8 when every character fits in a byte, else 16 with the
// UTF-16 units big-endian; at most `maxBytes` bytes, never ending inside a surrogate pair.
std::string UdfCs0(std::u16string_view text, size_t maxBytes = 255);

// A dstring field of `width` bytes: CS0 text, zeros, and its length in the last byte.
void PutDstring(uint8_t *field, size_t width, std::u16string_view text);
// The charspec of "OSTA Compressed Unicode".
void PutCharspec(uint8_t *field);

enum class TEntitySuffix { Domain, Udf, Implementation };
// A 32-byte entity identifier with the suffix its kind carries.
void PutEntityId(uint8_t *field, std::string_view id, TEntitySuffix suffix);
constexpr std::string_view UdfImplementationId = "*Plivanto";

// A symbolic link's target as ECMA-167 4/14.16 path components: the root for a leading '/',
// ".." and "." as the parent and the current directory, every other part a name in CS0.
std::string UdfPathComponents(std::string_view target);

// A timestamp in UTC of seconds since 1970.
void PutUdfTime(uint8_t *field, int64_t unixTime);

// extent_ad (length, location), long_ad (partition 0) and short_ad.
void PutExtent(uint8_t *field, uint32_t bytes, uint32_t sector);
void PutLongAd(uint8_t *field, uint32_t bytes, uint32_t block);
void PutShortAd(uint8_t *field, uint32_t bytes, uint32_t block);
