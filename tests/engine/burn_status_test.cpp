// The state labels, the error texts with the pending-code rules, and the context's two
// helpers.
#include "engine/burn_status.h"
#include "engine/qrxCDBurner.h"
#include "sense_text.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The array position is the state code, so the order matters as much as the wording: code 9 has to
// give " BURN ERROR: ABORTING ". A state inserted in the middle shifts the later labels and fails
// here.
TEST(StateLabels, OneLabelPerCodeWithABlankEitherSide) {
    const char *expected[] = {" IDLE ",
                              " WRITING ",
                              " ERASING ",
                              " BACKGROUND FORMAT ",
                              " CLOSING TRACK ",
                              " CLOSING DISC ",
                              " PREPARING ",
                              " ABORTING ",
                              " IMPORTING SESSION ",
                              " BURN ERROR: ABORTING ",
                              " VERIFYING ",
                              " GEN. SM. REF "};
    // An ASSERT, because the loop below indexes the 12 entries up to StateCount and a larger count
    // would read past the array.
    ASSERT_EQ(StateCount, 12);
    for (uint16_t code = 0; code < StateCount; ++code)
        EXPECT_STREQ(StateLabel(code), expected[code]) << code;
    // The first code past the table gives an empty string rather than null, which EXPECT_STREQ
    // tells apart.
    EXPECT_STREQ(StateLabel(12), "");
}

// The pending error lives in two places: the engine's code in the context and the drive's sense
// word in the device. Each test gets a fresh pair, so nothing pending carries over between tests.
struct TErrorTexts : ::testing::Test {
    std::unique_ptr<TBurnContext> Ctx = std::make_unique<TBurnContext>();
    std::unique_ptr<TSCSIDevice> Dev = std::make_unique<TSCSIDevice>();
};

// A sense word with no engine code is printed in decimal: 0x3005 is 3 * 4096 + 5, hence "Hardware
// Error 12293".
TEST_F(TErrorTexts, EachPendingCodeHasItsText) {
    struct {
        int32_t Code;
        uint16_t Sense;
        const char *Text;
    } cases[] = {
        {0, 0, "Unknown/No Error!"},
        {2, 0, "Error opening file"},
        {3, 0, "Error reading image file"},
        {4, 0, "Aborted by user"},
        {5, 0, "The drive could not be reached"},
        {6, 0, "The drive stayed not ready while closing the disc"},
        {7, 0, "The image is empty: there is nothing to write"},
        {8, 0, "The drive stayed busy"},
        {9, 0, "The drive did not close the track or session: the disc is left open"},
        {0, 0x3005, "Hardware Error 12293"},
        {0, 0x0401, "Hardware Error 1025"},
        {0, 0xFFFF, "Hardware Error 65535"},
        {4, 0x3005, "Aborted by user"}, // the engine's code first; the sense stays pending
    };
    for (const auto &c : cases) {
        // Both fields are set for every row, since building a text uses up only one of them: after
        // the last row the sense 0x3005 would still be pending.
        Ctx->ErrorCode = c.Code;
        Dev->LastSenseCode = c.Sense;
        EXPECT_STREQ(BuildErrorText(*Ctx, *Dev), c.Text) << c.Code << "/" << c.Sense;
        Ctx->ErrorCode = 0;
        Dev->LastSenseCode = 0;
    }
}

TEST_F(TErrorTexts, EachErrorIsReportedOnceCodeBeforeSense) {
    Ctx->ErrorCode = beAborted;
    Dev->LastSenseCode = SenseWord(sense::CannotWriteIncompatibleFormat);
    // Each call hands out one pending error and clears it: first the engine's code, then the sense
    // word, then 0 when nothing is left.
    EXPECT_EQ(TakeErrorCode(*Ctx, *Dev), beAborted);
    EXPECT_EQ(TakeErrorCode(*Ctx, *Dev), SenseWord(sense::CannotWriteIncompatibleFormat));
    EXPECT_EQ(TakeErrorCode(*Ctx, *Dev), 0);
    EXPECT_STREQ(BuildErrorText(*Ctx, *Dev), "Unknown/No Error!");
}

// A refused burn start and a failed verify: each code gives the line it was set with, once.
TEST_F(TErrorTexts, CodesWithALineOfTheirOwnGiveItOnce) {
    struct {
        int32_t Code;
        const char *Line;
    } cases[] = {
        {beNoDisc, "No disc in the drive, or a disc the drive cannot read."},
        {beNoSpace, "The image does not fit: it needs 12 sectors and 10 free."},
        {beDriveBusy, "The drive is in use by the system."},
        {beVerifyDiffers, "Sector 1234 differs from the image."},
        {beVerifyUnreadable,
         "Sector 1234 could not be read: unrecovered read error (sense 03/11/00)."},
    };
    for (const auto &c : cases) {
        // A sense is pending before the line is set, to show that the line wins and leaves the
        // sense in place.
        Dev->LastSenseCode = SenseWord(sense::UnrecoveredReadError);
        SetBurnError(*Ctx, c.Code, c.Line);
        EXPECT_STREQ(BuildErrorText(*Ctx, *Dev), c.Line) << c.Code;
        EXPECT_EQ(TakeErrorCode(*Ctx, *Dev), SenseWord(sense::UnrecoveredReadError))
            << "the drive's sense stays pending after the line";
        // With code and sense both taken, the stored line must not come back either; the rows
        // share one context, so a leftover would also reach the next row.
        EXPECT_STREQ(BuildErrorText(*Ctx, *Dev), "Unknown/No Error!") << c.Code;
    }
}

// A sector is 2048 bytes and a started one counts whole, so 2049 bytes need 2. The last case gives
// 2^43 / 2^11 = 2^32 sectors, which a 32-bit result would turn into 0.
TEST(ContextHelpers, SectorsOfRoundsUp) {
    EXPECT_EQ(SectorsOf(0), 0);
    EXPECT_EQ(SectorsOf(1), 1);
    EXPECT_EQ(SectorsOf(2048), 1);
    EXPECT_EQ(SectorsOf(2049), 2);
    EXPECT_EQ(SectorsOf(int64_t(5) << 30), 2621440) << "beyond 32-bit byte counts";
    EXPECT_EQ(SectorsOf(int64_t(8) << 40), int64_t(1) << 32) << "beyond 32-bit sector counts";
}

TEST(ContextHelpers, CacheIsAtLeastTwoMegabytes) {
    auto ctx = std::make_unique<TBurnContext>();
    // Zero, negative and too small sizes are raised to the minimum, not refused; 2097151 is one
    // byte short of it.
    for (int32_t bytes : {0, 1, -1048576, 2097151}) {
        SetCacheBytes(*ctx, bytes);
        EXPECT_EQ(ctx->CacheBytes, 2097152) << bytes;
    }
    // A size above the minimum is kept as given.
    SetCacheBytes(*ctx, 33554432);
    EXPECT_EQ(ctx->CacheBytes, 33554432);
}

} // namespace
