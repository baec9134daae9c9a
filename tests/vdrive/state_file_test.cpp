// The state file as the recorder reads it: every value and every combination it relies on is
// checked when the disc is attached, and what it cannot hold is refused with the reason.
#include "case_name.h"
#include "files.h"
#include "raw_cdb_drive.h"
#include "test_dir.h"
#include "virtual_drive_address.h"

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Writes state files by hand beside a disc image path, then attaches a virtual drive to see how
// the recorder takes them. One parameterized test walks a table of bodies that must be refused,
// comparing the error with the expected reason. The plain tests cover texts that must load: discs
// near the limits, a disc with unreadable sectors, and one whose image and state disagree on
// length. The state text has to be on disk before the drive is made, because attaching is what
// reads it; a later edit is followed by a reattach.
struct TBadState {
    const char *Name;
    const char *Medium;
    std::string Body; // after the first line
    const char *Reason;
};

// Builds `count` closed sessions of one track each, laid end to end with no gap. Sessions(2, 16)
// gives tracks "0 16" and "16 16", so a case built from it can break a count limit without also
// overlapping tracks.
std::string Sessions(int count, uint32_t blocks) {
    std::string body;
    for (int i = 0; i < count; ++i) {
        std::string start = std::to_string(uint32_t(i) * blocks);
        body += "session closed\ntrack " + start + " " + std::to_string(blocks) + " closed\n";
    }
    return body;
}

const TBadState BadStates[] = {
    {"CapacityZero", "dvd+rw", "capacity 0\n", "capacity 0 is outside 1..4294967295"},
    {"CapacityPast32Bits", "bd-re", "capacity 4294967296\n",
     "line 2: '4294967296' is not a number from 0 to 4294967295"},
    {"CapacityNegative", "dvd-ram", "capacity -1\n",
     "line 2: '-1' is not a number from 0 to 4294967295"},
    {"CapacityWithJunk", "dvd+r", "capacity 12abc\n",
     "line 2: '12abc' is not a number from 0 to 4294967295"},
    {"CdCapacityPastItsAddresses", "cd-r", "capacity 500000\n",
     "capacity 500000 is outside 1..449849"},
    {"ValueGivenTwice", "dvd+r", "capacity 1000\ncapacity 2000\n",
     "line 3: 'capacity' is given twice"},
    {"WordsAfterTheValue", "dvd+r", "finalized no maybe\n", "line 2: unexpected 'maybe'"},
    {"FinalizedWithoutSession", "cd-r", "finalized yes\n",
     "a finalized disc holds at least one closed session"},
    {"FinalizedWithOpenSession", "dvd+r", "finalized yes\nsession open\ntrack 0 16\n",
     "a finalized disc holds at least one closed session"},
    {"WrittenOnSequentialMedium", "dvd-r", "written yes\n",
     "'written yes' is for overwritable media"},
    {"FinalizedOnOverwritableMedium", "bd-re", "finalized yes\n",
     "'finalized yes' is for write-once media"},
    {"SessionsOnOverwritableMedium", "dvd+rw", "session closed\ntrack 0 16 closed\n",
     "a dvd+rw has no sessions"},
    {"TrackSizePast32Bits", "dvd+r", "session closed\ntrack 0 16 closed size=4294967296\n",
     "line 3: '4294967296' is not a number from 0 to 4294967295"},
    {"NegativeTrackStart", "dvd+r", "session closed\ntrack -16 16 closed\n",
     "line 3: '-16' is not a number from 0 to 4294967295"},
    {"SizeBelowWhatIsWritten", "dvd+r", "session closed\ntrack 0 32 closed size=16\n",
     "track 1: size 16 is less than the 32 blocks written"},
    {"SizeOfAnIncompleteTrack", "dvd+r", "session open\ntrack 0 32 size=64\n",
     "track 1: 'size=' is for closed or reserved tracks"},
    {"EmptyReservation", "dvd-r", "session open\ntrack 0 0 reserved size=0\n",
     "track 1: a reserved track has a size"},
    {"IncompleteTrackInClosedSession", "cd-r", "session closed\ntrack 0 500\n",
     "track 1: a closed session holds closed tracks only"},
    {"IncompleteTrackBeforeAnother", "dvd+r", "session open\ntrack 0 32\ntrack 32 16\n",
     "track 1: only the last track of the open session may be incomplete"},
    {"OverlappingTracks", "dvd+r", "session closed\ntrack 0 32 closed\ntrack 16 16 closed\n",
     "track 2 starts before the end of track 1"},
    {"TrackPastTheCapacity", "dvd+r", "capacity 1000\nsession open\ntrack 992 16\n",
     "track 1 ends past the capacity"},
    {"CdTrackClosingPastTheCapacity", "cd-r",
     "capacity 92\nformatted yes\n\nwritten no\nsession open\ntrack 0 32\n",
     "track 1 would end past the capacity (92) once closed"},
    {"DvdTrackPaddedPastTheCapacity", "dvd+r", "capacity 20\nsession open\ntrack 0 17\n",
     "track 1 would end past the capacity (20) once closed"},
    {"MoreTracksThanACdHolds", "cd-r", Sessions(100, 302), "a cd-r holds at most 99 tracks"},
    {"MoreSessionsThanADvdHolds", "dvd+r", Sessions(301, 16), "a dvd+r holds at most 255 tracks"},
    {"UnreadableWithoutCount", "dvd+rw", "unreadable 40\n",
     "line 2: expected 'unreadable START COUNT'"},
    {"UnreadableOfNoSector", "dvd+rw", "unreadable 40 0\n",
     "line 2: an unreadable run holds at least one sector"},
    {"UnreadableWithJunk", "dvd+r", "unreadable 40 2 x\n", "line 2: unexpected 'x'"},
    {"UnreadableNegative", "dvd+r", "unreadable -4 2\n",
     "line 2: '-4' is not a number from 0 to 4294967295"},
    {"UnreadablePastTheCapacity", "bd-re", "capacity 1000\nunreadable 998 3\n",
     "unreadable sectors 998..1000 lie past the capacity (1000)"},
};

// GoogleTest finds this overload through the argument's namespace and uses it to print the
// parameter; without it a failure would show the struct's raw bytes.
void PrintTo(const TBadState &c, std::ostream *os) { *os << c.Name; }

class BadStateFile : public ::testing::TestWithParam<TBadState> {};

TEST_P(BadStateFile, IsRefusedWithItsReasonAndLeftAsItWas) {
    const auto &c = GetParam();
    fs::path file = MakeTestDir() / "disc.img";
    std::string text = "plivanto-virtual-disc 1\n" + c.Body;
    // The temporary stream closes at the end of the statement, so the text is complete before
    // Attach reads it. Binary mode keeps "\n" as one byte on Windows too, which the exact
    // comparison below depends on.
    std::ofstream(file.string() + ".state", std::ios::binary) << text;
    std::string spec = VirtualDriveAddress(c.Medium, file), error;
    auto recorder = vdrive::Attach(spec, &error, vtest::TDrive::QuickOptions());
    // A disc that attaches by mistake does not end the test here, so the message and the file are
    // still checked.
    EXPECT_EQ(recorder, nullptr) << "attached a disc it cannot hold";
    // The reason is looked for as a part of the message, which also has to name the state file.
    EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
    EXPECT_NE(error.find("state file '" + file.string() + ".state'"), std::string::npos) << error;
    // A refused file stays the user's to repair, so not one byte of it may change.
    EXPECT_EQ(ReadAll(file.string() + ".state"), text);
    vdrive::Forget(spec);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadStateFile, ::testing::ValuesIn(BadStates), TCaseName());

// The limits themselves are discs the recorder holds.
TEST(StateFile, TheLargestDiscsItAcceptsLoad) {
    // The cd-r has its full 99 tracks, ending at 99 * 302 = 29898, well inside the capacity. The
    // dvd+r stops at 254 closed sessions because it is not finalized: the empty session that
    // follows takes number 255. The bd-re has the largest capacity 32 bits can hold.
    struct {
        const char *Medium;
        std::string Body;
    } good[] = {
        {"cd-r", "capacity 449849\nfinalized yes\n" + Sessions(99, 302)},
        {"dvd+r", "finalized no\n" + Sessions(254, 16)},
        {"bd-re", "capacity 4294967295\nwritten yes\n"},
    };
    for (const auto &c : good) {
        fs::path file = MakeTestDir() / (std::string(c.Medium) + ".img");
        std::ofstream(file.string() + ".state", std::ios::binary) << "plivanto-virtual-disc 1\n"
                                                                  << c.Body;
        vtest::TDrive d(c.Medium, file);
        auto info = d.DiscInfo();
        ASSERT_TRUE(info.Good()) << c.Medium;
        // The session count is split in the reply, its high byte at 9 and its low byte at 4.
        EXPECT_LE(info.Data[9] << 8 | info.Data[4], 255) << c.Medium;
        // The first argument selects lookup by track number, the second is the track.
        EXPECT_TRUE(d.TrackInfo(1, 1).Good()) << c.Medium;
    }
}

// A damaged place answers every read that touches it with a medium error, keeps its line
// through the recorder's own writes of the file, and reads again once the line is gone.
TEST(StateFile, UnreadableSectorsFailTheReadsThatTouchThemUntilTheLineIsRemoved) {
    fs::path file = MakeTestDir() / "disc.img";
    const std::string state = file.string() + ".state";
    // "unreadable 40 2" is a start and a count, so it covers sectors 40 and 41; the second line
    // covers sector 100 alone.
    std::ofstream(state, std::ios::binary) << "plivanto-virtual-disc 1\nmedium dvd+rw\n"
                                              "capacity 2048\nwritten yes\nunreadable 40 2\n"
                                              "unreadable 100 1\n";
    vtest::TDrive d("dvd+rw", file);
    // Blocks 0..127 are written straight across the damaged sectors. The write succeeds and does
    // not heal them: only reads fail.
    ASSERT_TRUE(d.Write(0, 128).Good());
    ASSERT_TRUE(d.SyncCache().Good());
    // The runs sit on the edges of the damage: 0+40 ends at 39 and passes, 0+41 takes in sector 40
    // and fails, 42+58 fills the gap up to 99. The last one, 101+27, ends at 127, the last block
    // written.
    const struct {
        uint32_t Lba, Blocks;
        bool Good;
    } reads[] = {{0, 40, true},  {0, 41, false}, {39, 2, false},  {41, 1, false},
                 {42, 58, true}, {99, 1, true},  {100, 1, false}, {101, 27, true}};
    for (const auto &r : reads) {
        auto reply = d.Read(r.Lba, r.Blocks);
        if (r.Good)
            EXPECT_TRUE(reply.Good()) << r.Lba << "+" << r.Blocks;
        else
            EXPECT_SENSE(reply, sense::UnrecoveredReadError) << r.Lba << "+" << r.Blocks;
    }
    std::string kept = ReadAll(state);
    // The leading line break makes the match start at a whole line, and both lines must still
    // stand together in their order.
    EXPECT_NE(kept.find("\nunreadable 40 2\nunreadable 100 1\n"), std::string::npos) << kept;
    // 16 is the length of the line with its line break, so the next line moves up without leaving
    // an empty one.
    kept.erase(kept.find("unreadable 40 2\n"), 16);
    std::ofstream(state, std::ios::binary) << kept;
    // The file was changed behind the attached drive's back; attaching again makes it load the new
    // text.
    d.Reattach();
    // This run crosses 40 and 41, which read again, while sector 100 keeps its own line and still
    // fails.
    EXPECT_TRUE(d.Read(0, 100).Good());
    EXPECT_SENSE(d.Read(100, 1), sense::UnrecoveredReadError);
}

} // namespace

// A writer killed between two saves of the state leaves WRITEs in the disc file that the state
// does not count; a drive keeps every block it took, so the open track reaches the file's end
// (never less than the state says) and its session stays incomplete until it is closed.
TEST(StateFile, AKilledWritersLastWritesStayInItsOpenTrack) {
    // The state ends the open track at 16 + 32 = 48. An image of 112 blocks reaches further, so
    // the next writable address is 112; one of 40 blocks falls short, so it stays 48.
    const struct { uint32_t FileBlocks, Nwa; } cases[] = {{112, 112}, {40, 48}};
    for (const auto &c : cases) {
        fs::path file = MakeTestDir() / "disc.img";
        std::ofstream(file.string() + ".state", std::ios::binary)
            << "plivanto-virtual-disc 1\nmedium dvd+r\nsession closed\ntrack 0 16 closed\n"
               "session open\ntrack 16 32\n";
        // resize_file works only on a file that exists, so an empty one is made first; growing it
        // fills it with zeros.
        std::ofstream(file, std::ios::binary).close();
        fs::resize_file(file, uint64_t(c.FileBlocks) * 2048);
        vtest::TDrive d("dvd+r", file);
        auto info = d.DiscInfo();
        ASSERT_TRUE(info.Good());
        // The low two bits are the disc's status and the next two the last session's: 0x05 is 01
        // in both, incomplete.
        EXPECT_EQ(info.Data[2], 0x05) << "incomplete last session, appendable disc";
        auto track = d.TrackInfo(1, 2);
        ASSERT_TRUE(track.Good());
        EXPECT_EQ(track.Data[7] & 0x01, 1) << "next writable address valid";
        EXPECT_EQ(GetBE32(&track.Data[12]), c.Nwa) << c.FileBlocks;
        // Reads the open track from its start to the next writable address. With the image of 40
        // blocks this includes 40..47, which lie past the file's end and still have to read.
        EXPECT_TRUE(d.Read(16, c.Nwa - 16).Good()) << c.FileBlocks;
        ASSERT_TRUE(d.Close(2).Good());
        EXPECT_EQ(d.DiscInfo().Data[2] & 0x0C, 0) << "the closed disc's next session is empty";
        // The closed track is 96 or 32 blocks long, both multiples of 16, so closing adds no
        // padding to the count.
        EXPECT_NE(ReadAll(file.string() + ".state")
                      .find("track 16 " + std::to_string(c.Nwa - 16) + " closed"),
                  std::string::npos);
    }
}
