// plivanto-cli info on the questions a user has about the disc: blank, appendable or
// complete, its sessions, the room left, the last session's volume label, and whether the
// drive can write it; the human lines and the --json object say the same.
#include "case_name.h"
#include "cli_runner.h"
#include "iso_maker.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
struct TSession {
    int64_t Number, Start, Sectors;
    bool operator==(const TSession &) const = default;
};

// What info says of the disc, read from its human lines and from its JSON object, which must
// agree.
struct TDiscAnswer {
    std::string Status;
    std::vector<TSession> Sessions;
    int64_t FreeSectors = -1;
    std::string Label; // "" for none
    bool CanWrite = false;
};

class CliDiscInfo : public CliTest {
  protected:
    std::string Drive(const std::string &medium) { return "--drive " + Quote(Disc(medium)) + " "; }

    TDiscAnswer Ask(const std::string &medium) {
        auto human = RunCli(Drive(medium) + "info", Dir);
        auto machine = RunCli("--json " + Drive(medium) + "info", Dir);
        EXPECT_EQ(human.Exit, 0) << human.Err;
        EXPECT_EQ(machine.Exit, 0) << machine.Err;
        std::istringstream lines(machine.Out);
        std::string first;
        std::getline(lines, first);
        json info = json::parse(first, nullptr, false);
        EXPECT_TRUE(info.is_object() && info["type"] == "info") << machine.Out;
        if (!info.is_object())
            return {};
        TDiscAnswer a;
        a.Status = info["disc_status"];
        for (const json &s : info["sessions"])
            a.Sessions.push_back({s["number"], s["start"], s["sectors"]});
        a.FreeSectors = info["free_sectors"].is_null() ? -1 : info["free_sectors"].get<int64_t>();
        a.Label = info["volume_label"].is_null() ? "" : info["volume_label"].get<std::string>();
        a.CanWrite = info["can_write"];
        EXPECT_EQ(human.Out, HumanLines(a, human.Out)) << human.Out;
        return a;
    }

    // The human output with the lines about the disc's layout made again from the answer: the
    // same text when both say the same.
    static std::string HumanLines(const TDiscAnswer &a, const std::string &out) {
        std::string layout = "disc status: " + a.Status + "\n";
        for (const TSession &s : a.Sessions)
            layout += "session " + std::to_string(s.Number) + ": start " + std::to_string(s.Start) +
                      ", " + std::to_string(s.Sectors) + " sectors\n";
        char mb[32];
        std::snprintf(mb, sizeof mb, "%.1f", double(a.FreeSectors) * 2048 / (1 << 20));
        layout += "free space: " + std::to_string(a.FreeSectors) + " sectors (" + mb + " MB)\n";
        if (!a.Label.empty())
            layout += "volume label: " + a.Label + "\n";
        size_t at = out.find("disc status: ");
        return at == std::string::npos ? "" : out.substr(0, at) + layout;
    }

    // The starts of the tracks that begin a session, as the recorder's state file keeps them.
    std::vector<int64_t> SessionStartsOnFile() {
        std::vector<int64_t> starts;
        std::istringstream state(ReadAll(Dir / "disc.img.state"));
        bool first = false;
        for (std::string line; std::getline(state, line);) {
            if (line.rfind("session ", 0) == 0)
                first = true;
            else if (first && line.rfind("track ", 0) == 0) {
                starts.push_back(std::stoll(line.substr(6)));
                first = false;
            }
        }
        return starts;
    }

    void WriteTree(const std::string &name) {
        fs::create_directories(Dir / name);
        std::ofstream(Dir / name / (name + ".txt")) << name << '\n';
    }
};

// Discs as the recorder's state file describes them: a CD-R with two closed sessions, open
// for a third or finalized, and a blank one.
struct TStateCase {
    const char *Name;
    const char *State; // nullptr: a blank disc
    const char *Status;
    std::vector<TSession> Sessions;
    bool Room; // free sectors left for a new session
    bool CanWrite;
};
void PrintTo(const TStateCase &c, std::ostream *os) { *os << c.Name; }

constexpr const char *TwoSessions = "plivanto-virtual-disc 1\nmedium cd-r\ncapacity 359849\n"
                                    "session closed\ntrack 0 1000 closed size=1002\n"
                                    "session closed\ntrack 12402 300 closed size=302\n"
                                    "track 12854 400 closed size=402\n";
constexpr const char *TwoSessionsFinalized =
    "plivanto-virtual-disc 1\nmedium cd-r\ncapacity 359849\nfinalized yes\n"
    "session closed\ntrack 0 1000 closed size=1002\n"
    "session closed\ntrack 12402 300 closed size=302\n"
    "track 12854 400 closed size=402\n";

class CliDiscStates : public CliDiscInfo, public ::testing::WithParamInterface<TStateCase> {};
} // namespace

TEST_P(CliDiscStates, AnswerStatusSessionsAndRoom) {
    const TStateCase &c = GetParam();
    if (c.State != nullptr)
        std::ofstream(Dir / "disc.img.state") << c.State;
    TDiscAnswer a = Ask("cd-r");
    EXPECT_EQ(a.Status, c.Status);
    EXPECT_EQ(a.Sessions, c.Sessions);
    EXPECT_EQ(a.CanWrite, c.CanWrite);
    EXPECT_EQ(a.Label, "");
    const int64_t end =
        c.Sessions.empty() ? 0 : c.Sessions.back().Start + c.Sessions.back().Sectors;
    if (c.Room) {
        EXPECT_GT(a.FreeSectors, 0);
        EXPECT_LE(a.FreeSectors, 359849 - end);
    } else {
        EXPECT_EQ(a.FreeSectors, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, CliDiscStates,
                         ::testing::Values(TStateCase{"Blank", nullptr, "blank", {}, true, true},
                                           TStateCase{"Appendable",
                                                      TwoSessions,
                                                      "appendable",
                                                      {{1, 0, 1002}, {2, 12402, 854}},
                                                      true,
                                                      true},
                                           TStateCase{"FinalizedWriteOnce",
                                                      TwoSessionsFinalized,
                                                      "complete",
                                                      {{1, 0, 1002}, {2, 12402, 854}},
                                                      false,
                                                      false}),
                         TCaseName());

// Each session appended starts where the recorder put it, and the label is the last session's.
TEST_F(CliDiscInfo, AppendedSessionsAndTheLastOnesLabel) {
    WriteTree("first");
    WriteTree("second");
    const int64_t blank = Ask("cd-r").FreeSectors;
    ASSERT_EQ(
        RunCli(Drive("cd-r") + "burn-files --volume-id FIRST " + Quote((Dir / "first").string()),
               Dir)
            .Exit,
        0);
    ASSERT_EQ(RunCli(Drive("cd-r") + "burn-files --append --volume-id SECOND " +
                         Quote((Dir / "second").string()),
                     Dir)
                  .Exit,
              0);
    TDiscAnswer a = Ask("cd-r");
    EXPECT_EQ(a.Status, "appendable");
    EXPECT_EQ(a.Label, "SECOND");
    EXPECT_TRUE(a.CanWrite);
    ASSERT_EQ(a.Sessions.size(), 2u);
    std::vector<int64_t> starts = SessionStartsOnFile();
    ASSERT_EQ(starts.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(a.Sessions[i].Number, int64_t(i + 1));
        EXPECT_EQ(a.Sessions[i].Start, starts[i]);
        EXPECT_GT(a.Sessions[i].Sectors, 0);
    }
    EXPECT_GT(a.Sessions[1].Start, a.Sessions[0].Start + a.Sessions[0].Sectors);
    EXPECT_GT(a.FreeSectors, 0);
    EXPECT_LT(a.FreeSectors, blank - (a.Sessions[1].Start + a.Sessions[1].Sectors) + 1);
}

// A rewritable disc has one session over the formatted disc: the volume it holds is what it
// uses, the rest is free, and it still takes data.
TEST_F(CliDiscInfo, RewritableDiscUsesItsVolume) {
    WriteTree("files");
    const int64_t blank = Ask("dvd+rw").FreeSectors;
    ASSERT_GT(blank, 0);
    ASSERT_EQ(RunCli(Drive("dvd+rw") + "burn-files --volume-id REWRITE " +
                         Quote((Dir / "files").string()),
                     Dir)
                  .Exit,
              0);
    std::vector<uint8_t> disc = ReadBytes(Dir / "disc.img");
    ASSERT_GE(disc.size(), 17u * 2048);
    const uint8_t *space = disc.data() + 16 * 2048 + 80; // the volume space, little-endian first
    const int64_t volume = space[0] | space[1] << 8 | space[2] << 16 | int64_t(space[3]) << 24;
    TDiscAnswer a = Ask("dvd+rw");
    EXPECT_EQ(a.Status, "complete");
    EXPECT_EQ(a.Sessions, (std::vector<TSession>{{1, 0, volume}}));
    EXPECT_EQ(a.FreeSectors, blank - volume);
    EXPECT_EQ(a.Label, "REWRITE");
    EXPECT_TRUE(a.CanWrite);
}

// A pressed disc made from an ISO image: complete, no room, not writable, with its label.
TEST_F(CliDiscInfo, ReadOnlyDiscFromAnImage) {
    if (!HaveTool(TIsoTool::Genisoimage))
        GTEST_SKIP() << "genisoimage is not installed";
    WriteSourceTree(Dir / "tree", {{"hello.txt", 100}});
    std::string error;
    ASSERT_TRUE(MakeIso(TIsoTool::Genisoimage, "-V PRESSED", Dir / "tree", Dir / "rom.iso", &error))
        << error;
    fs::rename(Dir / "rom.iso", Dir / "disc.img");
    TDiscAnswer a = Ask("dvd-rom");
    EXPECT_EQ(a.Status, "complete");
    EXPECT_EQ(a.Sessions, (std::vector<TSession>{{1, 0, SectorsOfFile(Dir / "disc.img")}}));
    EXPECT_EQ(a.FreeSectors, 0);
    EXPECT_EQ(a.Label, "PRESSED");
    EXPECT_FALSE(a.CanWrite);
}
