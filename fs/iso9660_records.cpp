// Decoding of ISO 9660 volume descriptors and directory records (ECMA-119 8.4, 9.1).
#include "fs/iso9660_records.h"

#include "fs/locale_text.h"

#include <chrono>
#include <cstring>
#include <string_view>

namespace {

// ECMA-119 7.3.3 fields hold both byte orders; the little-endian half comes first.
uint32_t GetLE32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr size_t RecordFixedPart = 33;
constexpr size_t DescriptorRootRecord = 156;
constexpr size_t EscapeSequences = 88;
constexpr size_t EscapeSequencesLength = 32;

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

bool DecodeVolumeDescriptor(const uint8_t *sector, TVolumeDescriptor *out) {
    if (std::memcmp(sector + 1, "CD001", 5) != 0)
        return false;
    out->Type = sector[0];
    out->Ucs2Names = out->Type == SupplementaryVolumeDescriptor && AnnouncesUcs2(sector);
    out->RootExtent = GetLE32(sector + DescriptorRootRecord + 2);
    out->RootLength = GetLE32(sector + DescriptorRootRecord + 10);
    return true;
}

bool DecodeDirectoryRecord(const uint8_t *sector, size_t pos, TDirectoryRecord *out) {
    if (pos + RecordFixedPart > IsoSectorSize)
        return false;
    const uint8_t *r = sector + pos;
    const size_t length = r[0];
    const size_t idLength = r[32];
    if (length < RecordFixedPart + 1 || pos + length > IsoSectorSize ||
        RecordFixedPart + idLength > length)
        return false;
    out->Length = r[0];
    out->Extent = GetLE32(r + 2);
    out->DataLength = GetLE32(r + 10);
    std::memcpy(out->Date, r + 18, sizeof out->Date);
    out->Flags = r[25];
    out->Identifier = r + RecordFixedPart;
    out->IdentifierLength = r[32];
    return true;
}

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

bool IsImportableName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..")
        return false;
    for (char16_t unit : name)
        if (unit < 0x20 || unit == u'\\')
            return false;
    return true;
}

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
