// The speed list: probing the drive when it opens, its entries, the remembered selection, and
// the speed a burn asks for.
#include "case_name.h"
#include "form_fixture.h"

namespace {
// Drops down the speed list and burns on virtual recorders, then judges the form by the entries
// the fake view holds and the SET CD SPEED commands the drive recorded. The speeds are listed only
// after a drop-down, so a case that reads them must open the list first. Which entries appear
// depends on the recorder's maximum speed, which CdRecorderAt sets and Reconfigure can change
// while the form is open.
vdrive::TOptions CdRecorderAt(uint16_t maxKBs) {
    vdrive::TOptions o = FastRecorderOptions();
    o.MaxWriteSpeedKBs = maxKBs;
    return o;
}

class SpeedList : public FormTest {
  protected:
    const Lines &Entries() { return V().State(C::SpeedComboBox).Items; }
    std::string Current() {
        return V().ItemText(C::SpeedComboBox, V().ItemIndex(C::SpeedComboBox));
    }
};

TEST_F(SpeedList, OpeningItProbesEveryMultipleAndListsTheDistinctSpeedsHighestFirst) {
    Attach("cd-r", CdRecorderAt(7056));
    Open();
    ASSERT_TRUE(V().DropDown(C::SpeedComboBox));
    // Forty probes leave six speeds, since multiples that end at the same drive speed share one
    // entry. The figures follow 176.4 KB/s per multiple: 32 x 176.4 = 5644.8 is shown as 5,645.
    EXPECT_EQ(Entries(), Lines({"Max", "40x (7,056 KB/s)", "32x (5,645 KB/s)", "24x (4,234 KB/s)",
                                "16x (2,822 KB/s)", "8x (1,411 KB/s)", "4x (706 KB/s)"}));
    EXPECT_EQ(V().ItemIndex(C::SpeedComboBox), 0);
    // 7056 / 176.46 rounds to 40: one SET CD SPEED per multiple, from 40x (7058) to 1x (176),
    // each asking for the drive's maximum read speed.
    auto probes = Commands(op::SetCdSpeed);
    ASSERT_EQ(probes.size(), 40u);
    EXPECT_EQ(GetBE16(&probes.front().Cdb[4]), 7058);
    EXPECT_EQ(GetBE16(&probes.back().Cdb[4]), 176);
    for (const auto &p : probes)
        EXPECT_EQ(GetBE16(&p.Cdb[2]), 0xFFFF);
}

TEST_F(SpeedList, OfADriveThatWritesNothingHoldsOnlyMax) {
    vdrive::TOptions reader = FastRecorderOptions();
    reader.Writer = false;
    Attach("cd-r", reader);
    Open();
    V().DropDown(C::SpeedComboBox);
    EXPECT_EQ(Entries(), Lines({"Max"}));
    EXPECT_TRUE(Commands(op::SetCdSpeed).empty());
}

TEST_F(SpeedList, KeepsTheSelectionWhileTheNewListStillHasIt) {
    Attach("cd-r", CdRecorderAt(7056));
    Open();
    V().DropDown(C::SpeedComboBox);
    V().Choose(C::SpeedComboBox, 2);
    V().DropDown(C::SpeedComboBox);
    EXPECT_EQ(Current(), "32x (5,645 KB/s)");

    // Entry 5 is 8x here. With the maximum at 4234 KB/s the list starts at 24x and 8x moves up to
    // 3, yet the selection falls back to Max: it is kept by position, not by text.
    V().Choose(C::SpeedComboBox, 5);
    Rec().Reconfigure(CdRecorderAt(4234)); // Max and four speeds: index 5 is gone
    V().DropDown(C::SpeedComboBox);
    ASSERT_EQ(Entries().size(), 5u);
    EXPECT_EQ(Current(), "Max");
}

struct TSpeedCase {
    const char *Name;
    const char *Medium;
    const char *Entry;
    uint16_t WriteField; // SET CD SPEED bytes 4-5; 0xFFFF asks for the maximum
};
inline void PrintTo(const TSpeedCase &c, std::ostream *os) { *os << c.Name; }

class BurnSpeed : public FormTest, public ::testing::WithParamInterface<TSpeedCase> {};

TEST_P(BurnSpeed, AsksForTheEntrysMultipleAndTheMaximumReadSpeed) {
    const TSpeedCase &c = GetParam();
    Attach(c.Medium);
    Open();
    if (std::string(c.Entry) != "Max")
        ChooseSpeedEntry(c.Entry);
    Burn(MakeImage(64 * 1024));
    ASSERT_TRUE(WaitForMemoLine("Write done."));
    auto speeds = Commands(op::SetCdSpeed);
    ASSERT_FALSE(speeds.empty());
    EXPECT_EQ(GetBE16(&speeds.front().Cdb[2]), 0xFFFF);
    EXPECT_EQ(GetBE16(&speeds.front().Cdb[4]), c.WriteField);
}

// The field need not equal the figure in the entry: 8x on CD is listed as 1,411 KB/s, but 8 x
// 176.46 = 1411.68 is sent as 1412.
const TSpeedCase SpeedCases[] = {
    {"MaxOnDvd", "dvd+rw", "Max", 0xFFFF},
    {"FourTimesOnDvd", "dvd+rw", "4x (5,540 KB/s)", 5540},
    {"EightTimesOnCd", "cd-r", "8x (1,411 KB/s)", 1412},
    {"TwoTimesOnBd", "bd-re", "2x (8,991 KB/s)", 8991},
};
INSTANTIATE_TEST_SUITE_P(Form, BurnSpeed, ::testing::ValuesIn(SpeedCases), TCaseName());
} // namespace
