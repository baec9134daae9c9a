// Decoding and encoding of ISO 9660 volume descriptors and directory records (ECMA-119 8.4,
// 9.1); both go by the one table of field offsets below.
#include "fs/iso9660_records.h"

#include "fs/byte_order.h"
#include "fs/locale_text.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>

namespace {

// A text field padded with spaces: in UCS-2 a space is two bytes, and a field of odd width
// ends in a zero byte.
void PutText(uint8_t *p, size_t width, std::string_view text, bool ucs2 = false) {
    for (size_t i = 0; i < width; ++i)
        p[i] = ucs2 && i % 2 == 0 ? 0 : ' ';
    // Longer text is cut at the width without a terminator. UCS-2 text has to come as big-endian
    // bytes to match the padding.
    std::memcpy(p, text.data(), std::min(width, text.size()));
}

// Directory record (ECMA-119 9.1).
constexpr size_t RecordFixedPart = 33;
constexpr size_t RecordExtent = 2;
constexpr size_t RecordDataLength = 10;
constexpr size_t RecordDate = 18;
constexpr size_t RecordFlags = 25;
constexpr size_t RecordSequence = 28;
constexpr size_t RecordIdLength = 32;

// Volume descriptor (ECMA-119 8.4).
constexpr size_t DescriptorVersion = 6;
constexpr size_t SystemIdentifier = 8;
constexpr size_t VolumeIdentifier = 40;
constexpr size_t VolumeIdentifierLength = 32;
constexpr size_t VolumeSpaceSize = 80;
constexpr size_t EscapeSequences = 88;
constexpr size_t EscapeSequencesLength = 32;
constexpr size_t VolumeSetSize = 120;
constexpr size_t VolumeSequenceNumber = 124;
constexpr size_t LogicalBlockSize = 128;
constexpr size_t PathTableSize = 132;
constexpr size_t LPathTable = 140;
constexpr size_t MPathTable = 148;
constexpr size_t DescriptorRootRecord = 156;
constexpr size_t VolumeSetIdentifier = 190;
constexpr size_t FirstFileIdentifier = 702; // copyright, abstract, bibliography
constexpr size_t CreationDate = 813;
constexpr size_t ModificationDate = 830;
constexpr size_t ExpirationDate = 847;
constexpr size_t EffectiveDate = 864;
constexpr size_t FileStructureVersion = 881;
constexpr size_t DateLength = 17;

// UCS-2 levels 1, 2 and 3: "%/@", "%/C", "%/E".
bool AnnouncesUcs2(const uint8_t *sector) {
    const std::string_view escapes(reinterpret_cast<const char *>(sector + EscapeSequences),
                                   EscapeSequencesLength);
    for (std::string_view level : {"%/@", "%/C", "%/E"})
        if (escapes.find(level) != std::string_view::npos)
            return true;
    return false;
}

} // namespace

// True means only that the signature CD001 is there; otherwise out is left as it was. The fields
// are read alike for every type, so the caller goes by Type to know whether they mean anything.
bool DecodeVolumeDescriptor(const uint8_t *sector, TVolumeDescriptor *out) {
    if (std::memcmp(sector + 1, "CD001", 5) != 0)
        return false;
    out->Type = sector[0];
    out->Version = sector[DescriptorVersion];
    out->Ucs2Names = out->Type == SupplementaryVolumeDescriptor && AnnouncesUcs2(sector);
    // The root's directory record is embedded in the descriptor, so the offsets add up: 156 + 2 =
    // 158 for the extent.
    out->RootExtent = GetLE32(sector + DescriptorRootRecord + RecordExtent);
    out->RootLength = GetLE32(sector + DescriptorRootRecord + RecordDataLength);
    std::string id(reinterpret_cast<const char *>(sector + VolumeIdentifier),
                   VolumeIdentifierLength);
    // UCS-2 padding is dropped in pairs of 00 20, so that no character is cut in half, and
    // VolumeId stays big-endian bytes. In the other case a field of nothing but spaces gives npos
    // + 1 = 0 and so an empty name.
    if (out->Ucs2Names)
        while (id.size() >= 2 && id.compare(id.size() - 2, 2, std::string("\0 ", 2)) == 0)
            id.resize(id.size() - 2);
    else
        id.erase(id.find_last_not_of(' ') + 1);
    out->VolumeId = id;
    out->VolumeSpaceSize = GetLE32(sector + VolumeSpaceSize);
    out->PathTableSize = GetLE32(sector + PathTableSize);
    out->LPathTable = GetLE32(sector + LPathTable);
    out->MPathTable = GetBE32(sector + MPathTable);
    return true;
}

// Fills one whole sector, cleared first, so that fields not set below are zero. A terminator is
// complete after its type, signature and version 1.
void EncodeVolumeDescriptor(const TVolumeDescriptor &in, const TVolumeDates &dates,
                            const uint8_t rootDate[6], uint8_t *sector) {
    std::memset(sector, 0, IsoSectorSize);
    sector[0] = in.Type;
    std::memcpy(sector + 1, "CD001", 5);
    sector[DescriptorVersion] = in.Type == VolumeDescriptorTerminator ? 1 : in.Version;
    if (in.Type == VolumeDescriptorTerminator)
        return;
    const bool ucs2 = in.Ucs2Names;
    PutText(sector + SystemIdentifier, 32, "", ucs2);
    PutText(sector + VolumeIdentifier, VolumeIdentifierLength, in.VolumeId, ucs2);
    PutBoth32(sector + VolumeSpaceSize, in.VolumeSpaceSize);
    if (in.Ucs2Names)
        std::memcpy(sector + EscapeSequences, "%/E", 3);
    PutBoth16(sector + VolumeSetSize, 1);
    PutBoth16(sector + VolumeSequenceNumber, 1);
    PutBoth16(sector + LogicalBlockSize, uint16_t(IsoSectorSize));
    PutBoth32(sector + PathTableSize, in.PathTableSize);
    // The two table positions are stored once each, L little-endian and M big-endian, as the
    // decoder reads them.
    PutLE32(sector + LPathTable, in.LPathTable);
    PutBE32(sector + MPathTable, in.MPathTable);
    TDirectoryRecord root;
    root.Extent = in.RootExtent;
    root.DataLength = in.RootLength;
    std::memcpy(root.Date, rootDate, sizeof root.Date);
    root.Flags = RecordFlagDirectory;
    // The single byte 0 is the identifier of a directory's record of itself. The record takes 33 +
    // 1 = 34 bytes and fills 156 to 189, right up to the volume set identifier at 190.
    const uint8_t self = 0;
    root.Identifier = &self;
    root.IdentifierLength = 1;
    EncodeDirectoryRecord(root, nullptr, 0, sector + DescriptorRootRecord);
    // Volume set, publisher, preparer, application, copyright, abstract, bibliography.
    for (size_t at = VolumeSetIdentifier; at < FirstFileIdentifier; at += 128)
        PutText(sector + at, 128, "", ucs2);
    // The fields start at 702, 739 and 776; the next step, 813, is the creation date.
    for (size_t at = FirstFileIdentifier; at < CreationDate; at += 37)
        PutText(sector + at, 37, "", ucs2);
    std::memcpy(sector + CreationDate, dates.Created, DateLength);
    std::memcpy(sector + ModificationDate, dates.Modified, DateLength);
    // Sixteen '0' digits with a zero byte after them mean that no date is given.
    for (size_t at : {ExpirationDate, EffectiveDate})
        std::memset(sector + at, '0', DateLength - 1);
    sector[FileStructureVersion] = in.Version;
}

// False means no usable record at pos, which covers the zero filling after a sector's last record,
// where the length byte is 0. On success Identifier points into the sector, so the buffer must
// stay unchanged for as long as the record's name is used.
bool DecodeDirectoryRecord(const uint8_t *sector, size_t pos, TDirectoryRecord *out) {
    if (pos + RecordFixedPart > IsoSectorSize)
        return false;
    const uint8_t *r = sector + pos;
    const size_t length = r[0];
    const size_t idLength = r[RecordIdLength];
    // An identifier has at least one byte, and a record may not cross the sector's end.
    if (length < RecordFixedPart + 1 || pos + length > IsoSectorSize ||
        RecordFixedPart + idLength > length)
        return false;
    out->Length = r[0];
    out->Extent = GetLE32(r + RecordExtent);
    out->DataLength = GetLE32(r + RecordDataLength);
    std::memcpy(out->Date, r + RecordDate, sizeof out->Date);
    out->Flags = r[RecordFlags];
    out->Identifier = r + RecordFixedPart;
    out->IdentifierLength = r[RecordIdLength];
    return true;
}

size_t DirectoryRecordLength(size_t identifierLength, size_t systemUseLength) {
    const size_t named = RecordFixedPart + identifierLength;
    // Both parts are padded to an even size: an identifier of 8 bytes gives 41, padded to 42, and
    // 5 bytes of system use add 6, for 48.
    return named + named % 2 + systemUseLength + systemUseLength % 2;
}

// The buffer at out needs room for the returned length. That length is even and stored in one
// byte, so it may be at most 254.
size_t EncodeDirectoryRecord(const TDirectoryRecord &in, const uint8_t *systemUse,
                             size_t systemUseLength, uint8_t *out) {
    const size_t length = DirectoryRecordLength(in.IdentifierLength, systemUseLength);
    std::memset(out, 0, length);
    out[0] = uint8_t(length);
    PutBoth32(out + RecordExtent, in.Extent);
    PutBoth32(out + RecordDataLength, in.DataLength);
    std::memcpy(out + RecordDate, in.Date, sizeof in.Date); // the UTC offset stays 0
    out[RecordFlags] = in.Flags;
    PutBoth16(out + RecordSequence, 1);
    out[RecordIdLength] = in.IdentifierLength;
    std::memcpy(out + RecordFixedPart, in.Identifier, in.IdentifierLength);
    const size_t named = RecordFixedPart + in.IdentifierLength;
    if (systemUseLength > 0)
        std::memcpy(out + named + named % 2, systemUse, systemUseLength);
    return length;
}

// Code page text comes back whole, while UCS-2 text ends before the ';' of the version. In UCS-2 a
// one-byte identifier, as a directory has for itself and its parent, holds no full unit and gives
// an empty name, which IsImportableName refuses.
std::u16string DecodeName(const TDirectoryRecord &record, TNameCoding coding) {
    const uint8_t *id = record.Identifier;
    if (coding == TNameCoding::SystemCodePage)
        return FromSystemCodePage(
            std::string_view(reinterpret_cast<const char *>(id), record.IdentifierLength));
    std::u16string name;
    for (size_t i = 0; i + 1 < record.IdentifierLength; i += 2) {
        const auto unit = char16_t(id[i] << 8 | id[i + 1]);
        if (unit == u';')
            break;
        name += unit;
    }
    return name;
}

// Refuses names that would change the meaning of a path: the backslash separates its parts, and
// the dot names stand for a folder itself and its parent.
bool IsImportableName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..")
        return false;
    for (char16_t unit : name)
        if (unit < 0x20 || unit == u'\\')
            return false;
    return true;
}

// The first byte counts years from 1900: 70, 1, 1, 0, 0, 0 is 134774 days after the epoch and
// gives 116444736000000000. An impossible date or time gives 0, a value no valid date can reach.
uint64_t RecordingFileTime(const uint8_t date[6]) {
    using namespace std::chrono;
    const year_month_day ymd{year{1900 + date[0]}, month{date[1]}, day{date[2]}};
    if (!ymd.ok() || date[3] > 23 || date[4] > 59 || date[5] > 59)
        return 0;
    constexpr sys_days FileTimeEpoch = year{1601} / January / 1;
    const auto seconds = (sys_days{ymd} - FileTimeEpoch) + hours{date[3]} + minutes{date[4]} +
                         std::chrono::seconds{date[5]};
    return uint64_t(duration_cast<std::chrono::seconds>(seconds).count()) * 10'000'000u;
}
