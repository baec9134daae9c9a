// The texts the window derives: tidied drive names and the amount line of the progress display.
#include "display_text.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(TidyDriveName(QString::fromLatin1(c.Raw)).toStdString(), c.Shown) << c.Raw;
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
    };
    for (const TAmountCase &c : cases)
        EXPECT_EQ(ProgressAmountText(c.Done, c.Total, [&] { return c.Speed; }).toStdString(),
                  c.Text);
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
} // namespace
