// ISO 9660 (ECMA-119) structures on a disc: volume descriptors and directory records,
// decoded from sector bytes that come straight off the disc and are trusted in nothing, and
// encoded by the writer from the same field offsets.
#pragma once
#include "fs/qrxTreeTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t IsoSectorSize = 2048;

// How the identifiers of the chosen directory hierarchy are coded.
enum class TNameCoding { SystemCodePage, Utf16BigEndian };

constexpr uint8_t PrimaryVolumeDescriptor = 1;
constexpr uint8_t SupplementaryVolumeDescriptor = 2;
constexpr uint8_t VolumeDescriptorTerminator = 255;

struct TVolumeDescriptor {
    uint8_t Type = 0;
    // 2 for the enhanced descriptor of ISO 9660:1999 (a supplementary one), whose file
    // structure version is 2 as well.
    uint8_t Version = 1;
    // A supplementary descriptor whose escape sequences announce UCS-2 (Joliet); any other
    // one, an enhanced descriptor of ISO 9660:1999 say, records 8-bit names.
    bool Ucs2Names = false;
    uint32_t RootExtent = 0;
    uint32_t RootLength = 0;
    // Read for the round trip of the writer; the import goes by the root alone.
    std::string VolumeId; // trailing spaces removed; big-endian UCS-2 bytes with Ucs2Names
    uint32_t VolumeSpaceSize = 0;
    uint32_t PathTableSize = 0;
    uint32_t LPathTable = 0;
    uint32_t MPathTable = 0;
};

// The volume's dates in the descriptor's 17-byte form, "YYYYMMDDHHMMSScc" and a zero offset
// from UTC.
struct TVolumeDates {
    char Created[17] = {};
    char Modified[17] = {};
};

// Writes a whole 2048-byte descriptor: the primary or supplementary one with its root record
// (a directory dated `rootDate`), or the terminator.
void EncodeVolumeDescriptor(const TVolumeDescriptor &in, const TVolumeDates &dates,
                            const uint8_t rootDate[6], uint8_t *sector);

// False when the sector is not a volume descriptor ("CD001" at bytes 1-5).
bool DecodeVolumeDescriptor(const uint8_t *sector, TVolumeDescriptor *out);

constexpr uint8_t RecordFlagDirectory = 0x02;
constexpr uint8_t RecordFlagMultiExtent = 0x80;

struct TDirectoryRecord {
    uint8_t Length = 0;
    uint32_t Extent = 0;
    uint32_t DataLength = 0;
    uint8_t Date[6] = {}; // years since 1900, month, day, hour, minute, second
    uint8_t Flags = 0;
    const uint8_t *Identifier = nullptr;
    uint8_t IdentifierLength = 0;
};

// Decodes the record at `pos` of a 2048-byte sector. False when no record may be taken from
// there, which ends the sector's records: a zero length byte, a length shorter than a record
// with a one-byte identifier, a record or identifier reaching past its end or the sector's.
bool DecodeDirectoryRecord(const uint8_t *sector, size_t pos, TDirectoryRecord *out);

// The length a record of this identifier and system use takes (even, at most 255 when the
// caller keeps the system use within MaxSystemUse).
size_t DirectoryRecordLength(size_t identifierLength, size_t systemUseLength);
constexpr size_t MaxDirectoryRecord = 255;

// Writes the record (its Length taken from DirectoryRecordLength) and returns that length.
size_t EncodeDirectoryRecord(const TDirectoryRecord &in, const uint8_t *systemUse,
                             size_t systemUseLength, uint8_t *out);

// The identifier as a name: UTF-16 big-endian ending before its first ";", or 8-bit text of
// the system code page kept whole.
std::u16string DecodeName(const TDirectoryRecord &record, TNameCoding coding);

// Whether a decoded name can stand in the tree and in a backslash path: not empty, not "."
// or "..", no control character and no backslash.
bool IsImportableName(std::u16string_view name);

// The recording date, taken as UTC, as a file time; 0 when it is no valid date.
uint64_t RecordingFileTime(const uint8_t date[6]);
