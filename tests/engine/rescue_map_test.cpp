// The read's map: marks that split and merge runs, the text in ddrescue's mapfile format, and
// the maps a resume refuses.
#include "engine/rescue_map.h"

#include <gtest/gtest.h>

namespace {

// The status is written as its own character, so in "+0+64" the first plus means Finished and the
// second only parts start from count.
std::string Runs(const TRescueMap &map) {
    std::string text;
    for (const TMapRun &r : map.Runs())
        text += std::string(1, char(r.Status)) + std::to_string(r.Start) + "+" +
                std::to_string(r.Count) + " ";
    return text;
}

TEST(RescueMap, MarksSplitTheRunsTheyFallInAndMergeWithLikeNeighbours) {
    // A new map is one untried run over all its sectors, which is why "?64+36" remains after the
    // first two marks.
    TRescueMap map(100);
    map.Mark(0, 32, TSectorStatus::Finished);
    map.Mark(32, 32, TSectorStatus::Finished);
    EXPECT_EQ(Runs(map), "+0+64 ?64+36 ");
    // Falls inside the untried run 64 to 99 and cuts it in three: 64 to 69, 70 to 71 and 72 to 99.
    map.Mark(70, 2, TSectorStatus::Unreadable);
    EXPECT_EQ(Runs(map), "+0+64 ?64+6 -70+2 ?72+28 ");
    map.Mark(64, 6, TSectorStatus::Finished);
    map.Mark(72, 28, TSectorStatus::Finished);
    EXPECT_EQ(Runs(map), "+0+70 -70+2 +72+28 ");
    EXPECT_EQ(map.Count(TSectorStatus::Unreadable), 2);
    // Now both neighbours are alike, so three runs become one.
    map.Mark(70, 2, TSectorStatus::Finished);
    EXPECT_EQ(Runs(map), "+0+100 ");
    EXPECT_TRUE(map.Unfinished().empty());
}

TEST(RescueMap, ItsTextReadsBackAsTheSameMap) {
    TRescueMap map(1000);
    map.Mark(0, 40, TSectorStatus::Finished);
    map.Mark(40, 3, TSectorStatus::Unreadable);
    map.Mark(43, 500, TSectorStatus::Finished);
    // The map counts sectors but the text counts bytes: position 543 * 2048 is 0x10F800.
    std::string text = map.Format(543, false);
    EXPECT_NE(text.find("# current_pos  current_status  current_pass\n0x0010F800     ?  "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n0x00014000  0x00001800  -\n"), std::string::npos) << text;
    // The untried tail is 1000 - 543 = 457 sectors, or 0xE4800 bytes.
    EXPECT_NE(text.find("\n0x0010F800  0x000E4800  ?\n"), std::string::npos) << text;
    TRescueMap back;
    std::string why;
    ASSERT_TRUE(TRescueMap::Parse(text, &back, &why)) << why;
    EXPECT_EQ(Runs(back), Runs(map));
    // Unreadable sectors count as unfinished along with untried ones, in disc order.
    const std::vector<TMapRun> left = back.Unfinished();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].Start, 40);
    EXPECT_EQ(left[1].Start, 543);
}

// ddrescue's own statuses of blocks it has not finished are ones a resume reads again.
TEST(RescueMap, TakesDdrescueStatusesAndRefusesWhatIsNoMapOfSectors) {
    TRescueMap map;
    std::string why;
    // Sectors 2 and 3 carry different statuses, yet both read as untried and so merge into one
    // run.
    ASSERT_TRUE(TRescueMap::Parse("# Mapfile\n0x00000000 * 2\n0x00000000 0x00001000 +\n"
                                  "0x00001000 0x00000800 *\n0x00001800 0x00000800 /\n",
                                  &map, &why))
        << why;
    EXPECT_EQ(Runs(map), "+0+2 ?2+2 ");
    // The third text shows that the first run must start at 0, though no run precedes it.
    const struct {
        const char *Text, *Why;
    } bad[] = {
        {"# nothing\n", "it lists no sectors"},
        {"0x0 ?\n0x0 0x200 +\n", "line 2: not whole sectors of 2048 bytes"},
        {"0x0 ?\n0x800 0x800 +\n", "line 2: does not start where the line before ends"},
        {"0x0 ?\n0x0 0x800 x\n", "line 2: expected 'POS SIZE STATUS'"},
        {"zero ?\n", "line 1: expected the current position"},
    };
    for (const auto &c : bad) {
        EXPECT_FALSE(TRescueMap::Parse(c.Text, &map, &why)) << c.Text;
        EXPECT_EQ(why, c.Why) << c.Text;
    }
}

} // namespace
