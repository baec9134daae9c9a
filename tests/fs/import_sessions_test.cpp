// Session import from a recordable disc of two sessions, the second made by the tool as an
// addition to the first (-C, -M) and recorded where the recorder puts a next session.
#include "import_fixture.h"
#include "iso_maker.h"

#include "scsi/transport.h"
#include "wire/sense.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t DvdTrackAlign = 16;

uint32_t Aligned(uint32_t sectors) {
    return (sectors + DvdTrackAlign - 1) / DvdTrackAlign * DvdTrackAlign;
}

const std::vector<std::string> FirstSession = {"\\Shared\\", "\\Shared\\a.txt", "\\one.txt"};
const std::vector<std::string> BothSessions = {"\\Shared\\", "\\Shared\\a.txt", "\\Shared\\b.txt",
                                               "\\one.txt", "\\two.txt"};

class TwoSessions : public ImportTest {
  protected:
    // A DVD+R with two closed sessions, left open for a third: the second session's
    // directory holds the files of both. With a second track, the first session holds a
    // track of 16 sectors after its file system.
    void MakeDisc(TIsoTool tool, bool secondTrack = false) {
        if (!HaveTool(tool))
            GTEST_SKIP() << ToolName(tool) << " is not installed (tools/install-deps.sh)";
        WriteSourceTree(Dir / "first", {{"one.txt", 4}, {"Shared/a.txt", 2}});
        WriteSourceTree(Dir / "second", {{"two.txt", 4}, {"Shared/b.txt", 2}});
        std::string error;
        ASSERT_TRUE(MakeIso(tool, "-J -R", Dir / "first", Dir / "s1.iso", &error)) << error;
        const uint32_t first = SectorsOfFile(Dir / "s1.iso");
        const uint32_t extra = secondTrack ? DvdTrackAlign : 0;
        Second = Aligned(first) + extra;
        const std::string multi =
            "-J -R -C 0," + std::to_string(Second) + " -M " + (Dir / "s1.iso").string();
        ASSERT_TRUE(MakeIso(tool, multi, Dir / "second", Dir / "s2.iso", &error)) << error;
        const uint32_t second = SectorsOfFile(Dir / "s2.iso");

        fs::copy_file(Dir / "s1.iso", DiscFile());
        std::ofstream disc(DiscFile(), std::ios::binary | std::ios::in | std::ios::out);
        disc.seekp(std::streamoff(Second) * 2048);
        disc << std::ifstream(Dir / "s2.iso", std::ios::binary).rdbuf();
        disc.close();
        std::ofstream(DiscFile().string() + ".state")
            << "plivanto-virtual-disc 1\nmedium dvd+r\nfinalized no\n"
            << "session closed\ntrack 0 " << first << " closed size=" << Second - extra << "\n";
        if (secondTrack)
            std::ofstream(DiscFile().string() + ".state", std::ios::app)
                << "track " << Second - extra << " " << extra << " closed size=" << extra << "\n";
        std::ofstream(DiscFile().string() + ".state", std::ios::app)
            << "session closed\ntrack " << Second << " " << second
            << " closed size=" << Aligned(second) << "\n";
        Insert("dvd+r");
    }

    uint32_t Second = 0;
};

struct TSessionCase {
    TIsoTool Tool;
    uint8_t Asked;
    uint8_t Used;
    const std::vector<std::string> *Listed;
};

class SessionChoice : public TwoSessions, public ::testing::WithParamInterface<TSessionCase> {};

TEST_P(SessionChoice, ImportsTheSessionAskedForOrTheLastOne) {
    const TSessionCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(MakeDisc(c.Tool));
    if (IsSkipped())
        return;
    EXPECT_EQ(Import(c.Asked), c.Used);
    EXPECT_EQ(Outcome, TImportOutcome::Imported);
    EXPECT_EQ(Paths(), *c.Listed);
    EXPECT_EQ(Dev->TrackInfo.TrackStart, c.Used == 1 ? 0u : Second)
        << "the device record keeps the session's track";
}

const TSessionCase SessionCases[] = {
    {TIsoTool::Genisoimage, 0, 2, &BothSessions}, {TIsoTool::Genisoimage, 1, 1, &FirstSession},
    {TIsoTool::Genisoimage, 2, 2, &BothSessions}, {TIsoTool::Xorriso, 0, 2, &BothSessions},
    {TIsoTool::Xorriso, 1, 1, &FirstSession},     {TIsoTool::Xorriso, 2, 2, &BothSessions},
};

INSTANTIATE_TEST_SUITE_P(Import, SessionChoice, ::testing::ValuesIn(SessionCases),
                         [](const auto &i) {
                             return std::string(ToolName(i.param.Tool)) + "Session" +
                                    std::to_string(i.param.Asked);
                         });

// The drive names each session's first track: the second session starts at track 3 here.
TEST_F(TwoSessions, ASessionOfSeveralTracksIsFollowedByTheRightOne) {
    ASSERT_NO_FATAL_FAILURE(MakeDisc(TIsoTool::Genisoimage, true));
    if (IsSkipped())
        return;
    for (int asked : {0, 2}) {
        EXPECT_EQ(Import(uint16_t(asked)), 2);
        EXPECT_EQ(Outcome, TImportOutcome::Imported);
        EXPECT_EQ(Paths(), BothSessions) << "asked for " << asked;
        EXPECT_EQ(Dev->TrackInfo.TrackStart, Second);
    }
    ResetTree(Tree);
    EXPECT_EQ(Import(1), 1);
    EXPECT_EQ(Paths(), FirstSession);
    EXPECT_EQ(Dev->TrackInfo.TrackStart, 0u);
}

TEST_F(TwoSessions, TheSecondSessionAfterTheFirstAddsOnlyItsNewNames) {
    ASSERT_NO_FATAL_FAILURE(MakeDisc(TIsoTool::Genisoimage));
    if (IsSkipped())
        return;
    Import(1);
    const std::vector<std::string> first = Lines();
    Import(2);
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), first)
        << "the entries of the first session stay as they were";
    EXPECT_EQ(Paths(), (std::vector<std::string>{"\\Shared\\", "\\Shared\\a.txt", "\\one.txt",
                                                 "\\Shared\\b.txt", "\\two.txt"}));
}

TEST_F(TwoSessions, SessionsBeyondTheRecordedOnesAddNothing) {
    ASSERT_NO_FATAL_FAILURE(MakeDisc(TIsoTool::Genisoimage));
    if (IsSkipped())
        return;
    EXPECT_EQ(Import(3), 3);
    EXPECT_EQ(Outcome, TImportOutcome::NoFileSystem) << "the empty session the disc is open for";
    EXPECT_EQ(Import(9), 9);
    EXPECT_EQ(Outcome, TImportOutcome::NoSession);
    EXPECT_EQ(Tree.FileCount, 0);
}

// A first session whose burn stopped after `recorded` sectors, with the tool's second session at
// `second`: behind the first one's full size (a gap between them), or where the first one's
// recording stopped (a second session written over the missing data). The first session's
// files lie from sector 33 on (big.bin to 81, one.txt and a.txt after it).
class CutSession : public ImportTest {
  protected:
    static constexpr uint32_t Recorded = 48;

    void MakeDisc(bool secondAtCut) {
        if (!HaveTool(TIsoTool::Genisoimage))
            GTEST_SKIP() << "genisoimage is not installed (tools/install-deps.sh)";
        WriteSourceTree(Dir / "first", {{"big.bin", 100000}, {"one.txt", 4}, {"Shared/a.txt", 2}});
        WriteSourceTree(Dir / "second", {{"two.txt", 4}});
        std::string error;
        ASSERT_TRUE(MakeIso(TIsoTool::Genisoimage, "-J -R", Dir / "first", Dir / "s1.iso", &error))
            << error;
        const uint32_t second = secondAtCut ? Recorded : Aligned(SectorsOfFile(Dir / "s1.iso"));
        const std::string multi =
            "-J -R -C 0," + std::to_string(second) + " -M " + (Dir / "s1.iso").string();
        ASSERT_TRUE(MakeIso(TIsoTool::Genisoimage, multi, Dir / "second", Dir / "s2.iso", &error))
            << error;
        const uint32_t sectors = SectorsOfFile(Dir / "s2.iso");
        std::ofstream disc(DiscFile(), std::ios::binary);
        disc << std::ifstream(Dir / "s1.iso", std::ios::binary).rdbuf();
        disc.seekp(std::streamoff(second) * 2048);
        disc << std::ifstream(Dir / "s2.iso", std::ios::binary).rdbuf();
        disc.close();
        std::ofstream(DiscFile().string() + ".state")
            << "plivanto-virtual-disc 1\nmedium dvd+r\nfinalized no\n"
            << "session closed\ntrack 0 " << Recorded << " closed size=" << Recorded << "\n"
            << "session closed\ntrack " << second << " " << sectors
            << " closed size=" << Aligned(sectors) << "\n";
        Insert("dvd+r");
    }
};

const std::vector<std::string> FirstFiles = {"\\Shared\\a.txt", "\\big.bin", "\\one.txt"};

// Each session's listing stands, with the files whose data the disc does not hold named.
TEST_F(CutSession, FilesPastTheRecordingOrBetweenSessionsAreDamaged) {
    ASSERT_NO_FATAL_FAILURE(MakeDisc(false));
    if (IsSkipped())
        return;
    for (uint16_t session : {uint16_t(1), uint16_t(2)}) {
        EXPECT_EQ(Import(session), session);
        EXPECT_EQ(Outcome, TImportOutcome::Imported);
        EXPECT_TRUE(Passed.Paths.empty()) << session;
        std::vector<std::string> damaged = Narrowed(Damaged);
        std::sort(damaged.begin(), damaged.end());
        EXPECT_EQ(damaged, FirstFiles) << "session " << session;
        ResetTree(Tree);
    }
}

// A file of an earlier session lies in one session: its extent does not run on into the next.
TEST_F(CutSession, AFileThatRunsIntoTheNextSessionIsDamaged) {
    ASSERT_NO_FATAL_FAILURE(MakeDisc(true));
    if (IsSkipped())
        return;
    Import(1);
    std::vector<std::string> damaged = Narrowed(Damaged);
    std::sort(damaged.begin(), damaged.end());
    EXPECT_EQ(damaged, FirstFiles);
    ResetTree(Tree);
    Import(2);
    EXPECT_EQ(Narrowed(Damaged), std::vector<std::string>{"\\big.bin"});
}

// The tool's sessions as they are: the second one's files of the first lie in the first.
TEST_F(TwoSessions, EveryFileOfWholeSessionsIsOnTheDisc) {
    ASSERT_NO_FATAL_FAILURE(MakeDisc(TIsoTool::Genisoimage));
    if (IsSkipped())
        return;
    for (uint16_t session : {uint16_t(1), uint16_t(2)}) {
        Import(session);
        EXPECT_EQ(Damaged.Count, 0u) << session;
    }
}

// A drive played through the transport hook, for counts no recorder reaches: its disc
// information counts 300 sessions and 300 tracks (both bytes of each count); every other
// command fails, and the READ TRACK INFORMATION commands are kept.
class ManySessions : public ::testing::Test {
  protected:
    std::unique_ptr<TSCSIDevice> Dev = std::make_unique<TSCSIDevice>();
    std::vector<std::vector<uint8_t>> TrackQueries;

    void SetUp() override {
        SetTransportHook([this](TTransportCall &call) { Answer(call); });
        Dev->Initialized = Dev->UseSPTI = Dev->CloseAfterCommand = true;
        Dev->DriveCount = 1;
        std::snprintf(Dev->Drives[0].Path, sizeof Dev->Drives[0].Path, "hook:sessions");
        SelectDevice(*Dev, 0);
    }
    void TearDown() override { SetTransportHook(nullptr); }

  private:
    void Answer(TTransportCall &call) {
        call.Delivered = true;
        if (call.Cdb[0] == op::ReadTrackInformation)
            TrackQueries.emplace_back(call.Cdb, call.Cdb + call.CdbLength);
        if (call.Cdb[0] != op::ReadDiscInformation) {
            call.ScsiStatus = StatusCheckCondition;
            EncodeFixedSense(sense::InvalidFieldInCdb, -1, call.Sense);
            call.SenseLength = FixedSenseLength;
            return;
        }
        std::vector<uint8_t> info(34, 0);
        PutBE16(info.data(), 32);
        info[2] = 0x0E; // the last session and the disc complete
        info[4] = info[6] = 0x2C;
        info[9] = info[11] = 0x01;
        const uint32_t n = std::min<uint32_t>(uint32_t(info.size()), call.DataLength);
        std::memcpy(call.Data, info.data(), n);
        call.Residual = call.DataLength - n;
        call.ScsiStatus = StatusGood;
    }
};

TEST_F(ManySessions, TheLastSessionCountsBothBytesAndIsAskedForBySession) {
    TImportedTree tree;
    ResetTree(tree);
    std::atomic<uint16_t> state{0};
    std::vector<uint8_t> area(65536);
    TImportTarget target{tree, state, area.data()};
    TImportOutcome outcome = TImportOutcome::Imported;

    EXPECT_EQ(ImportVolume(target, *Dev, 0, u"\\", &outcome), 300);
    EXPECT_EQ(outcome, TImportOutcome::NoSession);
    ASSERT_FALSE(TrackQueries.empty());
    const std::vector<uint8_t> &asked = TrackQueries.back();
    EXPECT_EQ(asked[1] & 0x03, 0x02) << "address type: session number";
    EXPECT_EQ(GetBE32(&asked[2]), 300u);
    EXPECT_EQ(GetSessionCount(*Dev), 300);
    EXPECT_EQ(GetLastTrackNumber(*Dev), 300);
    FreeTree(tree);
}

TEST_F(ImportTest, ABlankDiscHasNoSessionToImport) {
    Load("dvd+r");
    EXPECT_EQ(Import(), 0);
    EXPECT_EQ(Outcome, TImportOutcome::NoSession);
    EXPECT_EQ(Tree.FileCount, 0);
    EXPECT_EQ(State, ImportStateIdle);
}

} // namespace
