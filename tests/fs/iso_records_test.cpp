// Decoding of directory records, names and recording dates straight from sector bytes, and
// the runs of sectors a walk has taken.
#include "fs/iso9660_records.h"
#include "fs/sector_runs.h"
#include "iso_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <string>
#include <vector>

namespace {

// A sector holding one record at the offset.
std::vector<uint8_t> SectorWith(const TRawRecord &record, size_t offset) {
    // One sector is the whole image, so the offset within it is also the offset in the returned
    // bytes.
    TIsoBuilder b(1);
    b.Records(0, {record}, offset);
    return b.Bytes();
}

// Overrides the record's own length byte and that of its name, so that they can contradict the
// real bytes; -1 leaves the fitting value. The extent 1234 and the length 5678 are what
// RecordBounds expects back.
TRawRecord WithLengths(int length, int idLength) {
    TRawRecord r = FileRecord("NAME.TXT;1", 1234, 5678);
    r.LengthByte = length;
    r.IdLengthByte = idLength;
    return r;
}

struct TRecordCase {
    const char *Name;
    TRawRecord Record;
    size_t Offset;
    bool Taken;
};

void PrintTo(const TRecordCase &c, std::ostream *os) { *os << c.Name; }

class RecordBounds : public ::testing::TestWithParam<TRecordCase> {};

TEST_P(RecordBounds, ARecordIsTakenOnlyWhenItAndItsNameLieInsideTheSector) {
    const TRecordCase &c = GetParam();
    const std::vector<uint8_t> sector = SectorWith(c.Record, c.Offset);
    TDirectoryRecord record;
    // For a refused record the decoder's result is the whole check, and the fields are not looked
    // at.
    ASSERT_EQ(DecodeDirectoryRecord(sector.data(), c.Offset, &record), c.Taken);
    if (!c.Taken)
        return;
    EXPECT_EQ(record.Extent, 1234u);
    EXPECT_EQ(record.DataLength, 5678u);
    EXPECT_EQ(
        std::string(reinterpret_cast<const char *>(record.Identifier), record.IdentifierLength),
        "NAME.TXT;1");
    EXPECT_LE(c.Offset + record.Length, IsoSectorSize);
}

// The fixed part has 33 bytes and the name 10, so with its pad byte the record takes 44 and just
// fits at 2004. A longer record is fine, as system use may follow the name. Refused are a length
// under 33 + 1, a record ending at 2000 + 100 = 2100, and a name of 40 bytes that would end at 73
// in a record of 44. In the last case the record ends at 2040, inside the sector, but its name
// would end at 1800 + 33 + 220 = 2053.
const TRecordCase RecordCases[] = {
    {"AtTheStart", WithLengths(-1, -1), 0, true},
    {"EndingAtTheSectorEnd", WithLengths(-1, -1), 2048 - 44, true},
    {"LongerThanItsName", WithLengths(200, -1), 100, true},
    {"ZeroLength", WithLengths(0, -1), 0, false},
    {"LengthOfOne", WithLengths(1, -1), 0, false},
    {"ShorterThanTheFixedPart", WithLengths(20, -1), 0, false},
    {"FixedPartWithoutName", WithLengths(33, 0), 0, false},
    {"LengthPastTheSector", WithLengths(100, -1), 2000, false},
    {"FixedPartPastTheSector", WithLengths(-1, -1), 2030, false},
    {"NamePastTheRecord", WithLengths(44, 40), 0, false},
    {"NamePastTheSector", WithLengths(240, 220), 1800, false},
};

INSTANTIATE_TEST_SUITE_P(Decode, RecordBounds, ::testing::ValuesIn(RecordCases),
                         [](const auto &i) { return std::string(i.param.Name); });

struct TNameCase {
    const char *Name;
    std::string Id;
    TNameCoding Coding;
    std::u16string Decoded;
    bool Importable;
};

void PrintTo(const TNameCase &c, std::ostream *os) { *os << c.Name; }

class NameDecoding : public ::testing::TestWithParam<TNameCase> {};

// Decoding and judging are two steps: a name that no path can hold is still decoded in full, so
// that both results can be checked.
TEST_P(NameDecoding, GivesTheNameAndWhetherAPathCanHoldIt) {
    const TNameCase &c = GetParam();
    TRawRecord raw = FileRecord(c.Id, 0, 0);
    const std::vector<uint8_t> sector = SectorWith(raw, 0);
    TDirectoryRecord record;
    ASSERT_TRUE(DecodeDirectoryRecord(sector.data(), 0, &record));
    const std::u16string name = DecodeName(record, c.Coding);
    EXPECT_EQ(name, c.Decoded);
    EXPECT_EQ(IsImportableName(name), c.Importable);
}

constexpr auto Joliet = TNameCoding::Utf16BigEndian;
constexpr auto Primary = TNameCoding::SystemCodePage;

// Joliet names lose ";1" here while primary ones keep it. Three bytes hold one 16-bit unit and a
// rest, which is dropped. The identifiers 0 and 1 are the directory's own record and its parent's,
// so they must not pass as names. Strings with a zero inside are given their length, as they would
// otherwise end at the zero.
const TNameCase NameCases[] = {
    {"JolietLosesItsVersion", Utf16Id(u"Notes.txt;1"), Joliet, u"Notes.txt", true},
    {"JolietBeyondLatin", Utf16Id(u"\u00c4rger \u6587\u5b57"), Joliet, u"\u00c4rger \u6587\u5b57",
     true},
    {"JolietOddByteIsDropped", std::string("\0A\0", 3), Joliet, u"A", true},
    {"JolietOnlyAVersion", Utf16Id(u";1"), Joliet, u"", false},
    {"JolietWithBackslash", Utf16Id(u"a\\b"), Joliet, u"a\\b", false},
    {"JolietWithControl", Utf16Id(u"a\u0001b"), Joliet, u"a\u0001b", false},
    {"PrimaryKeepsItsVersion", "NOTES.TXT;1", Primary, u"NOTES.TXT;1", true},
    {"PrimarySelf", std::string(1, '\0'), Primary, std::u16string(1, u'\0'), false},
    {"PrimaryParent", "\1", Primary, u"\u0001", false},
    {"PrimaryDot", ".", Primary, u".", false},
    {"PrimaryDotDot", "..", Primary, u"..", false},
    {"PrimaryWithNul", std::string("A\0B", 3), Primary, std::u16string(u"A\0B", 3), false},
};

INSTANTIATE_TEST_SUITE_P(Decode, NameDecoding, ::testing::ValuesIn(NameCases),
                         [](const auto &i) { return std::string(i.param.Name); });

struct TDateCase {
    const char *Name;
    std::array<uint8_t, 6> Date;
    uint64_t FileTime;
};

void PrintTo(const TDateCase &c, std::ostream *os) { *os << c.Name; }

class RecordingDate : public ::testing::TestWithParam<TDateCase> {};

// Zero stands for "no usable date", which covers both an unrecorded date and an impossible one; no
// date is rounded or carried over into the next month.
TEST_P(RecordingDate, IsAUtcFileTimeOrZero) {
    EXPECT_EQ(RecordingFileTime(GetParam().Date.data()), GetParam().FileTime);
}

// Year since 1900, month, day, hour, minute, second: 121 is 2021, and the year byte's 255 ends the
// range at 2155. A FILETIME counts 100 ns steps from 1601, so even 1900 gives a positive number.
const TDateCase DateCases[] = {
    {"Ordinary", {121, 3, 4, 5, 6, 7}, 132593079670000000u},
    {"FirstYear", {0, 1, 1, 0, 0, 0}, 94354848000000000u},
    {"LastYear", {255, 12, 31, 23, 59, 59}, 175140575990000000u},
    {"Unrecorded", {0, 0, 0, 0, 0, 0}, 0},
    {"MonthThirteen", {121, 13, 1, 0, 0, 0}, 0},
    {"AprilThirtyFirst", {121, 4, 31, 0, 0, 0}, 0},
    {"FebruaryTwentyNinthOfACommonYear", {121, 2, 29, 0, 0, 0}, 0},
    {"HourTwentyFour", {121, 3, 4, 24, 0, 0}, 0},
    {"SecondSixty", {121, 3, 4, 5, 6, 60}, 0},
};

INSTANTIATE_TEST_SUITE_P(Decode, RecordingDate, ::testing::ValuesIn(DateCases),
                         [](const auto &i) { return std::string(i.param.Name); });

TEST(VolumeDescriptor, GivesTheRootOfADescriptorAndRefusesAnythingElse) {
    TIsoBuilder b(2);
    b.Descriptor(0, 2, 123456, 8192);
    TVolumeDescriptor d;
    ASSERT_TRUE(DecodeVolumeDescriptor(b.Bytes().data(), &d));
    EXPECT_EQ(d.Type, 2);
    EXPECT_EQ(d.RootExtent, 123456u);
    EXPECT_EQ(d.RootLength, 8192u);
    // The second sector was never given a descriptor, so it must be refused.
    EXPECT_FALSE(DecodeVolumeDescriptor(b.Bytes().data() + 2048, &d));
}

// Only the escape sequences of UCS-2 make a descriptor's names 16-bit.
TEST(VolumeDescriptor, NamesAreUcs2OnlyWhenTheEscapeSequencesSaySo) {
    struct {
        uint8_t Type;
        const char *Escapes;
        bool Ucs2;
    } const cases[] = {
        {2, "%/@", true}, {2, "%/C", true},  {2, "%/E", true},
        {2, "", false},   {2, "%/F", false}, {1, "%/E", false},
    };
    for (const auto &c : cases) {
        TIsoBuilder b(1);
        b.Descriptor(0, c.Type, 20);
        std::vector<uint8_t> sector = b.Bytes();
        // Clears the whole 32-byte escape field first, so that nothing the builder put there
        // decides the result.
        std::fill(sector.begin() + 88, sector.begin() + 120, uint8_t(0));
        // Two bytes into the field, so the decoder has to search it and not just compare its
        // start. "%/F" differs from a known sequence in its last byte, and a primary descriptor
        // stays 8-bit even with a valid one.
        std::copy_n(c.Escapes, std::strlen(c.Escapes), sector.begin() + 90);
        TVolumeDescriptor d;
        ASSERT_TRUE(DecodeVolumeDescriptor(sector.data(), &d));
        EXPECT_EQ(d.Ucs2Names, c.Ucs2) << int(c.Type) << " " << c.Escapes;
    }
}

TEST(SectorRuns, HoldEachSectorOnceAcrossMergedRuns) {
    TSectorRuns runs;
    // 10 and 12 begin as two runs, 11 joins them, and 9 extends the result downwards to 9..12. 14
    // stays apart because 13 is missing. 0xFFFFFFFF tests the end of the range, where adding one
    // wraps to 0.
    for (uint32_t s : {10u, 12u, 11u, 0xFFFFFFFFu, 9u, 14u})
        EXPECT_TRUE(runs.Add(s)) << s;
    // A second Add must report false, also for sectors inside a merged run.
    for (uint32_t s : {9u, 10u, 11u, 12u, 14u, 0xFFFFFFFFu}) {
        EXPECT_TRUE(runs.Contains(s)) << s;
        EXPECT_FALSE(runs.Add(s)) << s;
    }
    // The neighbours of each run, and 0, which a wrapped end would wrongly include.
    for (uint32_t s : {0u, 8u, 13u, 15u, 0xFFFFFFFEu})
        EXPECT_FALSE(runs.Contains(s)) << s;
}

} // namespace

namespace {

// The writer's encoders and the import's decoders go by one table of offsets: what one
// writes the other reads back.
TEST(RecordEncoding, ADirectoryRecordDecodesAsItWasEncoded) {
    const std::string id = "LONG_FILE_NAME.TXT;1";
    // Just bytes with a matching length field, not a real PX. Their odd count makes the record
    // need a pad byte at its end as well.
    const uint8_t systemUse[] = {'P', 'X', 5, 1, 0x42};
    for (const bool withSystemUse : {false, true}) {
        TDirectoryRecord in;
        // Four different bytes, so that a swapped order shows. The length below is the largest
        // multiple of 2048 that fits in 32 bits.
        in.Extent = 0x01020304;
        in.DataLength = 0xFFFFF800;
        const uint8_t date[6] = {123, 11, 14, 22, 13, 20};
        std::memcpy(in.Date, date, 6);
        in.Flags = RecordFlagMultiExtent;
        in.Identifier = reinterpret_cast<const uint8_t *>(id.data());
        in.IdentifierLength = uint8_t(id.size());
        // A filler other than zero shows bytes that the encoder leaves unset or writes too far.
        std::vector<uint8_t> sector(IsoSectorSize, 0xAA);
        const size_t suLength = withSystemUse ? sizeof systemUse : 0;
        // The name has 20 bytes, so 33 + 20 = 53 is padded to 54; with five bytes of system use 59
        // becomes 60.
        const size_t length = EncodeDirectoryRecord(in, systemUse, suLength, &sector[100]);
        EXPECT_EQ(length, DirectoryRecordLength(id.size(), suLength));
        EXPECT_EQ(length % 2, 0u);
        TDirectoryRecord out;
        ASSERT_TRUE(DecodeDirectoryRecord(sector.data(), 100, &out));
        EXPECT_EQ(out.Length, length);
        EXPECT_EQ(out.Extent, in.Extent);
        EXPECT_EQ(out.DataLength, in.DataLength);
        EXPECT_EQ(std::memcmp(out.Date, date, 6), 0);
        EXPECT_EQ(out.Flags, in.Flags);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(out.Identifier), out.IdentifierLength),
                  id);
        EXPECT_EQ(RecordingFileTime(out.Date), RecordingFileTime(date));
        if (withSystemUse) {
            // 53 is odd, so the system use starts at 54, after the pad byte.
            const size_t named = 33 + id.size();
            EXPECT_EQ(std::memcmp(&sector[100 + named + named % 2], systemUse, suLength), 0)
                << "system use after the identifier and its pad byte";
        }
        EXPECT_EQ(sector[100 + length], 0xAA) << "nothing written past the record";
    }
}

TEST(RecordEncoding, AVolumeDescriptorDecodesAsItWasEncoded) {
    // The primary descriptor, Joliet's (its identifier in UCS-2 big-endian) and the enhanced
    // one of ISO 9660:1999 (version 2, 8-bit identifiers).
    struct {
        // The last two cases share a type, so the escape sequences and the version have to tell
        // them apart. Identifiers are raw bytes here and must come back without the field's
        // padding.
        uint8_t Type;
        bool Ucs2;
        uint8_t Version;
        std::string VolumeId;
    } const cases[] = {
        {PrimaryVolumeDescriptor, false, 1, "BACKUP_2026"},
        {SupplementaryVolumeDescriptor, true, 1, std::string("\0B\0a\0c\0k\0u\0p\0 \0!", 16)},
        {SupplementaryVolumeDescriptor, false, 2, "Backup 2026 \xc3\xa9"},
    };
    for (const auto &c : cases) {
        TVolumeDescriptor in;
        in.Type = c.Type;
        in.Ucs2Names = c.Ucs2;
        in.Version = c.Version;
        in.RootExtent = 5020;
        in.RootLength = 4096;
        in.VolumeId = c.VolumeId;
        in.VolumeSpaceSize = 123456;
        in.PathTableSize = 310;
        in.LPathTable = 5018;
        in.MPathTable = 5019;
        TVolumeDates dates;
        // 16 digits and the string's closing zero, which serves as the offset from UTC, fill the
        // 17 bytes.
        std::memcpy(dates.Created, "2023111422132000", 17);
        std::memcpy(dates.Modified, dates.Created, 17);
        const uint8_t rootDate[6] = {123, 11, 14, 22, 13, 20};
        std::vector<uint8_t> sector(IsoSectorSize, 0xAA);
        EncodeVolumeDescriptor(in, dates, rootDate, sector.data());
        TVolumeDescriptor out;
        ASSERT_TRUE(DecodeVolumeDescriptor(sector.data(), &out));
        EXPECT_EQ(out.Type, in.Type);
        EXPECT_EQ(out.Ucs2Names, in.Ucs2Names);
        EXPECT_EQ(out.Version, in.Version);
        EXPECT_EQ(sector[881], in.Version) << "the file structure version";
        EXPECT_EQ(out.RootExtent, in.RootExtent);
        EXPECT_EQ(out.RootLength, in.RootLength);
        EXPECT_EQ(out.VolumeId, in.VolumeId);
        EXPECT_EQ(out.VolumeSpaceSize, in.VolumeSpaceSize);
        EXPECT_EQ(out.PathTableSize, in.PathTableSize);
        EXPECT_EQ(out.LPathTable, in.LPathTable);
        EXPECT_EQ(out.MPathTable, in.MPathTable);
        TDirectoryRecord root;
        // The root's record lies inside the descriptor at byte 156 and has a fixed room of 34
        // bytes: 33 and a one-byte identifier.
        ASSERT_TRUE(DecodeDirectoryRecord(sector.data(), 156, &root));
        EXPECT_EQ(root.Length, 34);
        EXPECT_EQ(root.Flags, RecordFlagDirectory);
        EXPECT_EQ(root.Extent, in.RootExtent);
    }
    TVolumeDescriptor end;
    end.Type = VolumeDescriptorTerminator;
    std::vector<uint8_t> sector(IsoSectorSize, 0xAA);
    // A terminator has no root, so the null date must not be read.
    EncodeVolumeDescriptor(end, {}, nullptr, sector.data());
    TVolumeDescriptor out;
    ASSERT_TRUE(DecodeVolumeDescriptor(sector.data(), &out));
    EXPECT_EQ(out.Type, VolumeDescriptorTerminator);
    // Type, the five-letter identifier and the version take 7 bytes. The other 2041 must be zero
    // although the buffer held 0xAA, so the encoder has to clear the whole sector itself.
    EXPECT_EQ(std::count(sector.begin() + 7, sector.end(), 0), 2048 - 7);
}

} // namespace
