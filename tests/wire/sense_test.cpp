// Sense decoding: fixed and descriptor format, short and missing sense, and the predicates.
#include "wire/sense.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks sense handling in both directions: raw bytes decoded into key, ASC and ASCQ, and codes
// encoded to fixed format or turned into text. Fixed and Descriptor build raw sense for the
// decoding table, whose cases run through one parameterised test, and the text lines have a table
// of their own. The encoder is tested by decoding its output again, so those checks rest on
// DecodeSense being right.
struct TDecodeCase {
    const char *Name;
    std::vector<uint8_t> Bytes;
    TSenseCode Expected;
};

// Takes the response code as a raw byte, so a case can set the valid bit above it, and likewise
// flag bits above the key.
std::vector<uint8_t> Fixed(uint8_t code, uint8_t key, uint8_t asc, uint8_t ascq) {
    std::vector<uint8_t> b(18, 0);
    b[0] = code;
    b[2] = key;
    b[7] = 10;
    b[12] = asc;
    b[13] = ascq;
    return b;
}

// Descriptor format keeps the three codes in bytes 1-3; byte 12 belongs to a descriptor.
std::vector<uint8_t> Descriptor(uint8_t code, uint8_t key, uint8_t asc, uint8_t ascq) {
    // Filled with EEh, not zero, so a decoder that looked for the ASC at the fixed-format place,
    // byte 12, would return EEh and fail.
    std::vector<uint8_t> b(20, 0xEE);
    b[0] = code;
    b[1] = key;
    b[2] = asc;
    b[3] = ascq;
    return b;
}

class DecodeSenseTest : public ::testing::TestWithParam<TDecodeCase> {};

TEST_P(DecodeSenseTest, GivesKeyAscAndAscq) {
    const TDecodeCase &c = GetParam();
    TSenseCode s = DecodeSense(c.Bytes.data(), c.Bytes.size());
    EXPECT_EQ(s.Key, c.Expected.Key);
    EXPECT_EQ(s.Asc, c.Expected.Asc);
    EXPECT_EQ(s.Ascq, c.Expected.Ascq);
}

// Flag bits must be masked off: F1h without its top bit is 71h, deferred fixed format, and key
// byte E5h keeps only its low four bits, 5. Sense cut to 8 bytes still yields key 2 from byte 2,
// with ASC and ASCQ read as 0 because bytes 12 and 13 are not there.
INSTANTIATE_TEST_SUITE_P(
    Formats, DecodeSenseTest,
    ::testing::Values(
        TDecodeCase{"fixed_current", Fixed(0x70, 0x02, 0x3A, 0x02),
                    sense::MediumNotPresentTrayOpen},
        TDecodeCase{"fixed_deferred_valid_bit", Fixed(0xF1, 0x03, 0x0C, 0x09),
                    sense::LossOfStreaming},
        TDecodeCase{"fixed_flag_bits_above_the_key", Fixed(0x70, 0xE5, 0x24, 0x00),
                    sense::InvalidFieldInCdb},
        TDecodeCase{"descriptor_current", Descriptor(0x72, 0x05, 0x21, 0x02),
                    sense::InvalidAddressForWrite},
        TDecodeCase{"descriptor_deferred", Descriptor(0x73, 0x06, 0x28, 0x00),
                    sense::MediumMayHaveChanged},
        TDecodeCase{"fixed_cut_before_the_asc", {0x70, 0x00, 0x02, 0, 0, 0, 0, 10}, {0x2, 0, 0}},
        TDecodeCase{"no_sense_at_all", {}, sense::NoSense},
        TDecodeCase{"zeros", std::vector<uint8_t>(32, 0), sense::NoSense}),
    [](const auto &param) { return std::string(param.param.Name); });

TEST(DecodeSense, NullBytesReadAsNoSense) {
    // The length claims 18 bytes, so the null pointer has to be noticed by itself.
    TSenseCode s = DecodeSense(nullptr, 18);
    EXPECT_TRUE(s == sense::NoSense);
}

TEST(SensePredicates, NameWhatTheCodesMean) {
    EXPECT_TRUE(IsNotReady(sense::NotReady));
    EXPECT_TRUE(IsNotReady(sense::LongWriteInProgress));
    // Medium not present also has key 2, so the predicate cannot go by the key alone.
    EXPECT_FALSE(IsNotReady(sense::MediumNotPresent));
    EXPECT_TRUE(IsBecomingReady(sense::BecomingReady));
    EXPECT_FALSE(IsBecomingReady(sense::FormatInProgress));
    EXPECT_TRUE(IsMediumNotPresent(sense::MediumNotPresentTrayOpen));
    EXPECT_FALSE(IsMediumNotPresent(sense::NotReady));
    EXPECT_TRUE(HasNoAdditionalSense(sense::NoSense));
    EXPECT_FALSE(HasNoAdditionalSense(sense::WriteError));
}

TEST(EncodeFixedSense, DecodesBackWithProgressOnlyWhenGiven) {
    uint8_t bytes[FixedSenseLength];
    // Progress is a fraction of 65536, so 8000h means half done. Byte 15 gets its top bit to mark
    // the field valid, and bytes 16 and 17 hold the value with the high byte first.
    EncodeFixedSense(sense::FormatInProgress, 0x8000, bytes);
    EXPECT_TRUE(DecodeSense(bytes, sizeof bytes) == sense::FormatInProgress);
    EXPECT_EQ(bytes[0], 0x70);
    EXPECT_EQ(bytes[7], 10); // additional length: the 18 bytes in all
    EXPECT_EQ(bytes[15], 0x80);
    EXPECT_EQ(bytes[16], 0x80);
    EXPECT_EQ(bytes[17], 0x00);

    // A progress of -1 means none. The buffer still holds the earlier progress, so the zeros
    // expected in bytes 15 and 16 show that the encoder clears old contents.
    EncodeFixedSense(sense::WriteProtected, -1, bytes);
    EXPECT_TRUE(DecodeSense(bytes, sizeof bytes) == sense::WriteProtected);
    EXPECT_EQ(bytes[15], 0);
    EXPECT_EQ(bytes[16], 0);
}

struct TExplainCase {
    const char *Name;
    TSenseCode Sense;
    const char *Line;
};

class ExplainSenseTest : public ::testing::TestWithParam<TExplainCase> {};

TEST_P(ExplainSenseTest, NamesKeyTextAndCodes) {
    const TExplainCase &c = GetParam();
    EXPECT_EQ(ExplainSense(c.Sense.Key, c.Sense.Asc, c.Sense.Ascq), c.Line);
}

// Key text and code text are looked up separately: an unknown code keeps its key's name, and key
// 1Fh, too large for a four-bit key, still gets the text for 00/00.
INSTANTIATE_TEST_SUITE_P(
    Lines, ExplainSenseTest,
    ::testing::Values(
        TExplainCase{"known", sense::MediumNotPresent,
                     "NOT READY: medium not present (sense 02/3a/00)"},
        TExplainCase{"unknown_code",
                     {0x3, 0x57, 0x7E},
                     "MEDIUM ERROR: vendor or unknown additional sense code (sense 03/57/7e)"},
        TExplainCase{"key_past_the_table",
                     {0x1F, 0x00, 0x00},
                     "UNKNOWN SENSE KEY: no additional sense information (sense 1f/00/00)"}),
    [](const auto &param) { return std::string(param.param.Name); });

TEST(SenseCodeText, ShowsTheThreeCodesInLowerCaseHex) {
    EXPECT_EQ(SenseCodeText(sense::CannotWriteIncompatibleFormat), "(sense 05/30/05)");
    // A one-digit key is padded to two digits, Fh becoming 0f.
    EXPECT_EQ(SenseCodeText({0xF, 0xAB, 0xCD}), "(sense 0f/ab/cd)");
}

} // namespace
