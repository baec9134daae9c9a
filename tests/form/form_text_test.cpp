// The texts the window derives: trimmed fields, tidied drive names, and the amount line of
// the progress display in the user's number form.
#include "app/form/display_text.h"
#include "app/form/file_checks.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
struct TNameCase {
    const char *Raw;
    const char *Shown;
};

TEST(DriveNameTidying, DropsOnlyASingleDigitAddressAndHalvesDoubleSpaces) {
    const TNameCase cases[] = {
        // Single-digit host, target and LUN: the prefix goes, the trailing blank too.
        {"1:0:0,D: HL-DT-ST  DVDRAM GH24NSD1 LG00 ", "D: HL-DT-ST DVDRAM GH24NSD1 LG00"},
        // Any two-digit number moves the comma: the prefix stays, double spaces still halve.
        {"10:0:0,D: HL-DT-ST  DVDRAM 1.0 ", "10:0:0,D: HL-DT-ST DVDRAM 1.0 "},
        {"1:12:0,E: PIONEER  BD-RW 1.0", "1:12:0,E: PIONEER BD-RW 1.0"},
        // One pass: three blanks become two, four become two.
        {"0:0:0,virtual: PLIVANTO VIRTUAL CD-R     1.00 ", "virtual: PLIVANTO VIRTUAL CD-R   1.00"},
        {"2:1:0,/dev/sr0:\tTSST    TS-H653 ", "/dev/sr0:\tTSST  TS-H653"},
        {"", ""},
        {"1:0:0,", ""},
    };
    for (const TNameCase &c : cases)
        EXPECT_EQ(TidyDriveName(c.Raw), c.Shown) << c.Raw;
}

TEST(TrimText, DropsBlanksAndControlCharactersAtBothEndsOnly) {
    const TNameCase cases[] = {
        {"  HOLIDAY 2026  ", "HOLIDAY 2026"},
        {"\t\r\n/discs/a b.iso\x01", "/discs/a b.iso"},
        {"   ", ""},
        {"caf\xc3\xa9 ", "caf\xc3\xa9"}, // a UTF-8 letter at the end stays whole
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
    };
    for (const TNameCase &c : cases)
        EXPECT_EQ(TrimText(c.Raw), c.Shown) << c.Raw;
}

struct TAmountCase {
    int64_t Done;
    int64_t Total;
    double Speed;
    const char *Text;
};

TEST(ProgressAmountText, ShowsMegabytesPercentAndSpeedOnceSectorsAreDone) {
    const TAmountCase cases[] = {
        {1000, 10000, 2048, "1.95/19.53 MB (10.00%) @ 2048.00 KB/s"},
        {0, 10000, 2048, "0.00/19.53 MB"},
        {10000, 10000, 0, "19.53/19.53 MB (100.00%) @ 0.00 KB/s"},
        // Above 2^21 sectors the byte count needs 64 bits; thousands are grouped.
        {2500000, 3000000, 21000.5, "4,882.81/5,859.38 MB (83.33%) @ 21000.50 KB/s"},
        // A 25 GB BD image.
        {512, 12207031, 8991, "1.00/23,841.86 MB (0.00%) @ 8991.00 KB/s"},
    };
    for (const TAmountCase &c : cases)
        EXPECT_EQ(ProgressAmountText(c.Done, c.Total, [&] { return c.Speed; }), c.Text);
}

TEST(ProgressAmountText, AsksForTheSpeedOnlyWhenSectorsAreDone) {
    int asked = 0;
    auto speed = [&] {
        ++asked;
        return 1.0;
    };
    ProgressAmountText(0, 100, speed);
    EXPECT_EQ(asked, 0);
    ProgressAmountText(1, 100, speed);
    EXPECT_EQ(asked, 1);
}

struct TFormatCase {
    const char *Name;
    TNumberFormat Format;
    const char *Megabytes; // of 2,500,000 sectors
    const char *Decimals;  // of 21000.5
    const char *Grouped;   // of 1411 and of 1234567
};

TEST(NumberFormats, FollowTheUsersDecimalPointSeparatorAndGroups) {
    const TFormatCase cases[] = {
        {"English", {".", ",", 3}, "4,882.81", "21000.50", "1,411 1,234,567"},
        {"German", {",", ".", 3}, "4.882,81", "21000,50", "1.411 1.234.567"},
        {"French",
         {",", "\xe2\x80\xaf", 3},
         "4\xe2\x80\xaf"
         "882,81",
         "21000,50",
         "1\xe2\x80\xaf"
         "411 1\xe2\x80\xaf"
         "234\xe2\x80\xaf"
         "567"},
        {"Ungrouped", {".", ",", 0}, "4882.81", "21000.50", "1411 1234567"},
    };
    for (const TFormatCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FormatMegabytes(2500000, c.Format), c.Megabytes);
        EXPECT_EQ(FormatTwoDecimals(21000.5, c.Format), c.Decimals);
        EXPECT_EQ(GroupThousands(1411, c.Format) + " " + GroupThousands(1234567, c.Format),
                  c.Grouped);
    }
    EXPECT_EQ(FormatMegabytes(0, {}), "0.00");
    EXPECT_EQ(FormatTwoDecimals(0.005, {}), "0.01");
    EXPECT_EQ(GroupThousands(999, {}), "999");
}

// A locale without grouping (C, POSIX) gets what the window has always printed there.
TEST(NumberFormats, OfALocaleWithoutGroupingAreCommaAndPointInThrees) {
    const char *saved = std::getenv("LC_ALL");
    const std::string before = saved ? saved : "";
    setenv("LC_ALL", "C", 1);
    const TNumberFormat format = UserNumberFormat();
    if (saved)
        setenv("LC_ALL", before.c_str(), 1);
    else
        unsetenv("LC_ALL");
    EXPECT_EQ(format.DecimalPoint, ".");
    EXPECT_EQ(format.ThousandsSeparator, ",");
    EXPECT_EQ(format.GroupSize, 3);
}
} // namespace

namespace {
// The memo names a burned folder by its last part, however the field spelled it.
TEST(FolderName, IsTheLastPartOfTheFolderAsTheFieldNamesIt) {
    const TNameCase cases[] = {
        {"/tmp/src", "src"},
        {"/tmp/src/", "src"},
        {"/tmp/src//", "src"},
        {"src/./", "src"},
        {"/tmp/src/docs/..", "src"},
        {"/", ""},
        {"caf\xc3\xa9/", "caf\xc3\xa9"},
    };
    for (const TNameCase &c : cases)
        EXPECT_EQ(FolderName(c.Raw), c.Shown) << c.Raw;
}
} // namespace
