// Tracks and sessions of write-once media: closing, reserving, the TOC, and a disc that
// survives the recorder (its state file).
#include "files.h"
#include "media_list.h"
#include "raw_cdb_drive.h"
#include "test_dir.h"
#include "virtual_drive_address.h"

#include <array>
#include <fstream>

namespace fs = std::filesystem;
using vtest::TDrive;

namespace {

// Asks the disc information for its last track (byte 6), then reads that track's information by
// number and returns the big-endian next writable address at byte 12. The address counts only
// while bit 0 of byte 7 is set. That check is an EXPECT because a fatal ASSERT cannot be used in a
// function that returns a value.
uint32_t Nwa(TDrive &d) {
    auto info = d.DiscInfo();
    auto track = d.TrackInfo(1, info.Data[6]);
    EXPECT_EQ(track.Data[7] & 1, 1) << "NWA valid";
    return GetBE32(&track.Data[12]);
}

TEST(CdSessions, TrackAtOnceThenMultiSessionThenFinalize) {
    TDrive d("cd-r", MakeTestDir() / "disc.img", TDrive::SmallDisc(359849));
    ASSERT_TRUE(d.SetMultiSession(3).Good());
    ASSERT_TRUE(d.Write(0, 100).Good());
    EXPECT_SENSE(d.Close(2), sense::IncompleteTrackInSession) << "track still being written";
    ASSERT_TRUE(d.SyncCache(true).Good()) << "ends the track";
    auto info = d.DiscInfo();
    // The low two bits are the disc status and the next two the state of the last session: 0x05 is
    // appendable (1) with an incomplete session (1). Further down, 0x01 has an empty last session,
    // and 0x0E is a complete disc (2) with a complete session (3).
    EXPECT_EQ(info.Data[2], 0x05);
    EXPECT_EQ(info.Data[6], 2) << "the next, invisible track";
    auto track = d.TrackInfo(1, 1);
    EXPECT_EQ(GetBE32(&track.Data[24]), 302u) << "padded to 300 blocks plus run-out";

    ASSERT_TRUE(d.Close(2).Good());
    info = d.DiscInfo();
    EXPECT_EQ(info.Data[2], 0x01) << "appendable, last session empty";
    EXPECT_EQ(info.Data[4], 2);
    EXPECT_EQ(info.Data[5], 2);
    EXPECT_EQ(info.Data[6], 2);
    // The gap of 11400 blocks is 6750 of lead-out, 4500 of lead-in and 150 of pre-gap, so the
    // second session starts at LBA 11702, the address written below.
    EXPECT_EQ(Nwa(d), 302u + 11400) << "lead-out, lead-in and pre-gap of the first session";

    auto toc = d.In({op::ReadTocPmaAtip, 0x02, 0, 0, 0, 0, 0, 0, 255, 0}, 255); // format 0, MSF
    ASSERT_TRUE(toc.Good());
    // The length does not count its own two bytes: 2 for the first and last track numbers plus two
    // 8-byte entries, track 1 and the lead-out, make 18. MSF addresses are 150 blocks ahead of the
    // LBA, so 302 becomes 452 = 6 * 75 + 2.
    ASSERT_EQ(GetBE16(&toc.Data[0]), 18);
    EXPECT_EQ(toc.Data[2], 1);
    EXPECT_EQ(toc.Data[3], 1);
    EXPECT_EQ(std::vector<uint8_t>(toc.Data.begin() + 4, toc.Data.begin() + 12),
              (std::vector<uint8_t>{0, 0x14, 1, 0, 0, 0, 2, 0}));
    EXPECT_EQ(std::vector<uint8_t>(toc.Data.begin() + 12, toc.Data.begin() + 20),
              (std::vector<uint8_t>{0, 0x14, 0xAA, 0, 0, 0, 6, 2})); // LBA 302 = 00:06:02

    ASSERT_TRUE(d.Write(11702, 500).Good());
    ASSERT_TRUE(d.SyncCache().Good());
    // The field is read when the session closes, so it must change before the CLOSE. The writes
    // above ran with 3, yet the disc ends up complete.
    ASSERT_TRUE(d.SetMultiSession(0).Good());
    ASSERT_TRUE(d.Close(2).Good());
    info = d.DiscInfo();
    EXPECT_EQ(info.Data[2], 0x0E);
    EXPECT_EQ(info.Data[4], 2);
    // A complete disc has no next session, so the lead-in address reads as all ones.
    EXPECT_EQ(GetBE32(&info.Data[16]), 0xFFFFFFFFu);

    auto sessions = d.In({op::ReadTocPmaAtip, 0, 1, 0, 0, 0, 0, 0, 12, 0}, 12); // format 1, LBA
    ASSERT_TRUE(sessions.Good());
    EXPECT_EQ(GetBE16(&sessions.Data[0]), 10);
    EXPECT_EQ(sessions.Data[3], 2) << "last complete session";
    EXPECT_EQ(sessions.Data[6], 2) << "its first track";
    EXPECT_EQ(GetBE32(&sessions.Data[8]), 11702u);
    // The Linux sr driver names the format in the control byte's top bits, byte 2 left zero.
    auto legacy = d.In({op::ReadTocPmaAtip, 0, 0, 0, 0, 0, 0, 0, 12, 0x40}, 12);
    ASSERT_TRUE(legacy.Good());
    EXPECT_EQ(legacy.Data, sessions.Data);
}

// Session at once on CD: the cue sheet lays out the session (pre-gap from 00:00:00, the track
// from 00:02:00, the lead-out), the host writes from the pre-gap on, and SYNCHRONIZE CACHE
// ends the session as the multi-session field says, with no CLOSE.
TEST(CdSessions, SessionAtOnceFromACueSheet) {
    TDrive d("cd-r", MakeTestDir() / "disc.img");
    // Four entries of 8 bytes each, the last three bytes being minute, second and frame. The
    // lead-out at 00:06:29 is 6 * 75 + 29 = 479 frames, less 150 gives LBA 329.
    const std::vector<uint8_t> cue{
        0x41, 0x00, 0x00, 0x14, 0, 0, 0, 0,  // lead-in
        0x41, 0x01, 0x00, 0x10, 0, 0, 0, 0,  // track 1, pre-gap at 00:00:00
        0x41, 0x01, 0x01, 0x10, 0, 0, 2, 0,  // track 1 at 00:02:00, LBA 0
        0x41, 0xAA, 0x01, 0x14, 0, 0, 6, 29, // lead-out at LBA 329
    };
    const std::vector<uint8_t> send{op::SendCueSheet, 0, 0, 0, 0, 0, 0, 0, 32, 0};
    EXPECT_SENSE(d.Out(send, cue), sense::CommandSequenceError) << "track at once selected";
    // Only the low four bits of byte 2 and the top two bits of byte 3 change; the rest of the page
    // goes back as the drive reported it.
    ASSERT_TRUE(d.EditWritePage([](uint8_t *p) {
                     p[2] = uint8_t((p[2] & 0xF0) | 0x02); // session at once
                     p[3] &= 0x3F;                         // finalize
                 }).Good());
    // The list length must be a whole number of 8-byte entries. 30 is not, so the command fails
    // although the data itself is the valid sheet.
    EXPECT_SENSE(d.Out({op::SendCueSheet, 0, 0, 0, 0, 0, 0, 0, 30, 0}, cue),
                 sense::ParameterListLengthError);
    ASSERT_TRUE(d.Out(send, cue).Good());

    // Negative addresses travel as two's complement in the 32-bit field. The three writes must
    // join up without a gap: -150 + 134 = -16, -16 + 32 = 16, and 16 + 313 = 329, the lead-out.
    // The second one crosses from the pre-gap into the track.
    ASSERT_TRUE(d.Write(uint32_t(-150), 134, 0).Good()) << "the pre-gap";
    ASSERT_TRUE(d.Write(uint32_t(-16), 32, 0x5A).Good()) << "the pre-gap's end and LBA 0-15";
    ASSERT_TRUE(d.Write(16, 313, 0x5A).Good());
    ASSERT_TRUE(d.SyncCache().Good());

    auto info = d.DiscInfo();
    EXPECT_EQ(info.Data[2], 0x0E) << "complete, last session complete";
    auto toc = d.In({op::ReadTocPmaAtip, 0, 0, 0, 0, 0, 0, 0, 255, 0}, 255);
    ASSERT_TRUE(toc.Good());
    EXPECT_EQ(toc.Data[3], 1) << "one track";
    EXPECT_EQ(GetBE32(&toc.Data[8]), 0u);
    EXPECT_EQ(GetBE32(&toc.Data[16]), 329u) << "the lead-out where the cue sheet put it";
    d.Reattach();
    EXPECT_EQ(d.DiscInfo().Data[2], 0x0E) << "the state file loads";
    auto read = d.Read(0, 329);
    ASSERT_TRUE(read.Good());
    // The first 134 pre-gap blocks were filled with 0 and the track with 0x5A, so a pre-gap stored
    // in front of the track's data would show up here as zeros.
    EXPECT_EQ(read.Data, std::vector<uint8_t>(329 * 2048, 0x5A)) << "the pre-gap is not the disc's";
    EXPECT_SENSE(d.Out(send, cue), sense::CommandSequenceError) << "the disc is complete";
}

// One row of the table: how the session is closed and the disc status expected, 1 for appendable
// and 2 for complete. On cd-r and dvd-r the multi-session field decides between them. On dvd+r,
// dvd+r-dl and bd-r the close function does: 2 leaves the disc appendable even with the field at
// 0, while 5 or 6 completes it.
struct TCloseCase {
    const char *Medium;
    uint8_t Multi;         // page 05h multi-session field before closing
    uint8_t CloseFunction; // after closing the track
    uint8_t Status;        // disc status afterwards
};

class WriteOnceClose : public ::testing::TestWithParam<TCloseCase> {};

// Writes one track, closes it and then the session, and checks the disc status. It then tries
// another write, because an appendable disc must take a second session and a complete one must
// refuse any data.
TEST_P(WriteOnceClose, ClosingTheSessionLeavesTheDiscAppendableOrComplete) {
    const auto &c = GetParam();
    TDrive d(c.Medium, MakeTestDir() / "disc.img", TDrive::SmallDisc(100000));
    if (std::string(c.Medium) == "dvd-r" || std::string(c.Medium) == "cd-r")
        ASSERT_TRUE(d.SetMultiSession(c.Multi).Good());
    else
        d.SetMultiSession(c.Multi); // page 05h does not apply everywhere; the drive keeps it
    ASSERT_TRUE(d.Write(0, 64).Good());
    ASSERT_TRUE(d.SyncCache().Good());
    ASSERT_TRUE(d.Close(1, 1).Good());
    ASSERT_TRUE(d.Close(c.CloseFunction).Good());
    auto info = d.DiscInfo();
    EXPECT_EQ(info.Data[2] & 3, c.Status);
    if (c.Status == 1) {
        EXPECT_EQ((info.Data[2] >> 2) & 3, 0) << "an empty session follows";
        EXPECT_EQ(info.Data[4], 2);
        // The start of the second session is asked of the drive, since the gap after the first
        // depends on the medium: 11400 blocks on a CD, none on dvd+r.
        EXPECT_TRUE(d.Write(Nwa(d), 16).Good()) << "a second session";
    } else {
        EXPECT_EQ(info.Data[4], 1);
        EXPECT_SENSE(d.Write(64, 16), sense::WriteProtected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Media, WriteOnceClose,
    ::testing::Values(TCloseCase{"cd-r", 3, 2, 1}, TCloseCase{"cd-r", 0, 2, 2},
                      TCloseCase{"dvd-r", 3, 2, 1}, TCloseCase{"dvd-r", 0, 2, 2},
                      TCloseCase{"dvd+r", 3, 2, 1}, TCloseCase{"dvd+r", 0, 2, 1},
                      TCloseCase{"dvd+r", 3, 5, 2}, TCloseCase{"dvd+r", 3, 6, 2},
                      TCloseCase{"dvd+r-dl", 0, 2, 1}, TCloseCase{"dvd+r-dl", 3, 6, 2},
                      TCloseCase{"dvd+r-dl", 0, 5, 2}, TCloseCase{"bd-r", 3, 2, 1},
                      TCloseCase{"bd-r", 0, 2, 1}, TCloseCase{"bd-r", 3, 6, 2}),
    [](const auto &p) {
        // GoogleTest wants unique names made of letters, digits and underscores. The medium alone
        // repeats, as with the four dvd+r rows, so the field and the function are part of the
        // name.
        return MediumTestName(p.param.Medium) + "_multi" + std::to_string(p.param.Multi) +
               "_close" + std::to_string(p.param.CloseFunction);
    });

TEST(CloseFunctions, ThatAMediumDoesNotHaveAreRefused) {
    struct {
        const char *Medium;
        uint8_t Function;
    } refused[] = {{"cd-r", 6}, {"dvd-r", 5}, {"bd-r", 5}, {"dvd-ram", 1}, {"bd-re", 2}};
    for (const auto &c : refused) {
        // The medium is part of the file name, so each drive gets an image and state file of its
        // own and none finds the disc of the one before.
        TDrive d(c.Medium, MakeTestDir() / (std::string(c.Medium) + ".img"));
        EXPECT_SENSE(d.Close(c.Function), sense::InvalidFieldInCdb) << c.Medium;
    }
    TDrive plusRw("dvd+rw", MakeTestDir() / "plusrw.img");
    EXPECT_TRUE(plusRw.Close(3, 255).Good()) << "DVD+RW: finalize is accepted";
}

TEST(ReserveTrack, DvdRDiscAtOnceAsTheBurnSendsIt) {
    TDrive d("dvd-r", MakeTestDir() / "disc.img", TDrive::SmallDisc(100000));
    // The first two bytes are the length of what follows them: 0x14 = 20, that is 22 bytes in all
    // less these 2. The 8 bytes here and the 14 digits of the stamp make up the 22 given in the
    // command.
    std::vector<uint8_t> stamp{0x00, 0x14, 0, 0, 0, 0, 0, 0};
    for (char ch : std::string("20240131120000"))
        stamp.push_back(uint8_t(ch));
    EXPECT_TRUE(d.Out({op::SendDvdStructure, 0, 0, 0, 0, 0, 0, 0x0F, 0, 22, 0, 0}, stamp).Good());
    // 0x03E8 is 1000, which is not a multiple of 16, so the track grows to 63 * 16 = 1008 blocks.
    ASSERT_TRUE(d.None({op::ReserveTrack, 0, 0, 0, 0, 0, 0, 0x03, 0xE8, 0}).Good()); // 1000 blocks
    auto reserved = d.TrackInfo(1, 1);
    EXPECT_EQ(reserved.Data[6] & 0xC0, 0xC0) << "reserved and blank";
    EXPECT_EQ(GetBE32(&reserved.Data[24]), 1008u) << "rounded up to 16 blocks";
    EXPECT_EQ(GetBE32(&d.TrackInfo(1, 2).Data[8]), 1008u) << "the invisible track follows";

    ASSERT_TRUE(d.Write(0, 500).Good());
    // A reserved track must be full before its session can close; 508 of its 1008 blocks are still
    // unwritten.
    EXPECT_SENSE(d.Close(2), sense::EmptyReservedTrack);
    // 500 + 600 = 1100 runs past the track's end at 1008. The refused write must leave the write
    // position alone, because the next one starts at 500 again and fills the track exactly.
    EXPECT_SENSE(d.Write(500, 600), sense::EndOfUserArea);
    ASSERT_TRUE(d.Write(500, 508).Good());
    ASSERT_TRUE(d.Close(1, 1).Good());
    ASSERT_TRUE(d.Close(1, 2).Good()) << "the invisible track: nothing to close";
    ASSERT_TRUE(d.Close(2, 3).Good());
    auto info = d.DiscInfo();
    EXPECT_EQ(info.Data[2], 0x01) << "DVD-R pages allow a next session by default";
    EXPECT_EQ(info.Data[4], 2);
}

TEST(ReserveTrack, OverwritableMediaHaveNoTracksToReserve) {
    TDrive d("dvd+rw", MakeTestDir() / "disc.img");
    EXPECT_SENSE(d.None({op::ReserveTrack, 0, 0, 0, 0, 0, 0, 0x03, 0xE8, 0}),
                 sense::IncompatibleMedium);
    EXPECT_SENSE(
        d.Out({op::SendDvdStructure, 0, 0, 0, 0, 0, 0, 0x0F, 0, 8, 0, 0}, std::vector<uint8_t>(8)),
        sense::InvalidFieldInCdb)
        << "time stamps are for DVD-R/-RW";
}

TEST(Persistence, TheDiscSurvivesTheRecorder) {
    fs::path dir = MakeTestDir() / "sub";
    fs::create_directories(dir);
    TDrive d("dvd+r", dir / "disc.img", TDrive::SmallDisc(100000));
    ASSERT_TRUE(d.Write(0, 32, 0x61).Good());
    ASSERT_TRUE(d.Close(1, 1).Good());
    ASSERT_TRUE(d.Close(2).Good());
    ASSERT_TRUE(d.Write(32, 16, 0x62).Good()); // second session, left open
    auto before = d.DiscInfo().Data;

    // A capacity of 5 would be smaller than the 48 blocks already written, so the reads below show
    // that the one on file is used.
    d.Reattach(TDrive::SmallDisc(5)); // the capacity on file wins over a new option
    EXPECT_EQ(d.DiscInfo().Data, before);
    EXPECT_EQ(d.Read(31, 1).Data[0], 0x61);
    EXPECT_EQ(d.Read(32, 1).Data[0], 0x62);
    // On this medium the second session follows the first directly: it starts at 32 and holds 16
    // blocks.
    EXPECT_EQ(Nwa(d), 48u);
    // This pins the exact text of the state file, so any change to the format must be made here
    // too. A track line gives the start and the blocks written; a closed track adds its size, and
    // the track still being written has neither.
    EXPECT_EQ(ReadAll(d.File.string() + ".state"),
              "plivanto-virtual-disc 1\nmedium dvd+r\ncapacity 100000\nformatted yes\n"
              "finalized no\nwritten no\nsession closed\ntrack 0 32 closed size=32\n"
              "session open\ntrack 32 16\n");
    EXPECT_FALSE(fs::exists(d.File.string() + ".state.tmp"));
}

// Written by hand with either line end: an editor on Windows ends lines with CR LF.
class HandWrittenState : public ::testing::TestWithParam<const char *> {};

TEST_P(HandWrittenState, PreparesAMultiSessionDisc) {
    fs::path dir = MakeTestDir();
    // The starts must fit the layout of a CD. 1002 + 11400 = 12402 opens session two, 12402 + 302
    // + 150 = 12854 is its second track after a pre-gap, and 12854 + 402 + 6900 = 20156 opens
    // session three. Each size is the blocks written plus 2 of run-out.
    std::string text = "plivanto-virtual-disc 1\n"
                       "# three sessions, the disc left open\n"
                       "medium cd-r\ncapacity 359849\n"
                       "session closed\ntrack 0 1000 closed size=1002\n"
                       "session closed\ntrack 12402 300 closed size=302\n"
                       "track 12854 400 closed size=402\n"
                       "session closed\ntrack 20156 500 closed size=502\n";
    // Binary mode keeps Windows from turning each LF into CR LF, which would spoil both variants.
    std::ofstream file(dir / "disc.img.state", std::ios::binary);
    for (char c : text)
        file << (c == '\n' ? GetParam() : std::string(1, c));
    // The text must be flushed to disk before the drive reads it.
    file.close();
    TDrive d("cd-r", dir / "disc.img");
    auto info = d.DiscInfo();
    EXPECT_EQ(info.Data[2], 0x01);
    EXPECT_EQ(info.Data[4], 4) << "three sessions and the empty one";
    EXPECT_EQ(info.Data[6], 5);
    // Later sessions have a shorter lead-out of 2250 blocks, so the gap is 2250 + 4500 + 150 =
    // 6900 instead of 11400.
    EXPECT_EQ(Nwa(d), 20658u + 6900);
    auto toc = d.In({op::ReadTocPmaAtip, 0, 0, 0, 0, 0, 2, 0, 255, 0}, 255); // from track 2
    ASSERT_TRUE(toc.Good());
    // Tracks 2, 3 and 4 and the lead-out make four entries. The lead-out is listed whatever the
    // starting track.
    EXPECT_EQ(GetBE16(&toc.Data[0]), 2 + 8 * 4);
    EXPECT_EQ(toc.Data[4 + 2], 2);
    EXPECT_EQ(GetBE32(&toc.Data[4 + 4]), 12402u);
    EXPECT_EQ(GetBE32(&toc.Data[4 + 3 * 8 + 4]), 20658u) << "lead-out";
}

INSTANTIATE_TEST_SUITE_P(LineEnds, HandWrittenState, ::testing::Values("\n", "\r\n"),
                         [](const auto &p) { return p.index == 0 ? "lf" : "cr_lf"; });

// The full TOC (format 2) that CD programs read to find the sessions: per session the points
// A0h, A1h and A2h (first track, last track, lead-out) and a point per track, in MSF.
TEST(CdSessions, FullTocListsEachSessionWithItsPointsAndTracks) {
    fs::path dir = MakeTestDir();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the drive opens it.
    std::ofstream(dir / "disc.img.state") << "plivanto-virtual-disc 1\nmedium cd-r\n"
                                             "capacity 359849\n"
                                             "session closed\ntrack 0 1000 closed size=1002\n"
                                             "session closed\ntrack 12402 300 closed size=302\n"
                                             "track 12854 400 closed size=402\n";
    TDrive d("cd-r", dir / "disc.img");
    auto toc = d.In({op::ReadTocPmaAtip, 0x02, 0x02, 0, 0, 0, 0, 0x01, 0, 0}, 256);
    ASSERT_TRUE(toc.Good());
    // Two sessions with three points each and three tracks make 9 entries of 11 bytes after the
    // 4-byte header. 256 bytes were asked for, but only what the drive returned is kept.
    ASSERT_EQ(toc.Data.size(), 4u + 9 * 11);
    EXPECT_EQ(GetBE16(&toc.Data[0]), 2 + 9 * 11);
    EXPECT_EQ(toc.Data[2], 1);
    EXPECT_EQ(toc.Data[3], 2);
    // session, point, PMIN, PSEC, PFRAME
    const std::vector<std::array<uint8_t, 5>> expected{
        {1, 0xA0, 1, 0, 0},   {1, 0xA1, 1, 0, 0}, {1, 0xA2, 0, 15, 27},
        {1, 1, 0, 2, 0},      {2, 0xA0, 2, 0, 0}, {2, 0xA1, 3, 0, 0},
        {2, 0xA2, 2, 58, 56}, {2, 2, 2, 47, 27},  {2, 3, 2, 53, 29},
    };
    // For A0h and A1h the minute holds a track number, and for the others the three bytes are an
    // address 150 frames ahead of the LBA. Track 2 at 12402 gives 12552 = 167 * 75 + 27, which is
    // 02:47:27; the first lead-out at 1002 gives 1152, or 00:15:27.
    for (size_t i = 0; i < expected.size(); ++i) {
        const uint8_t *e = &toc.Data[4 + 11 * i];
        EXPECT_EQ(e[1], 0x14) << i;
        EXPECT_EQ((std::array<uint8_t, 5>{e[0], e[3], e[8], e[9], e[10]}), expected[i]) << i;
    }

    // The DVD gets a written track and a closed session first, so the refusal comes from the
    // format asked for and not from a blank disc.
    TDrive dvd("dvd-r", MakeTestDir() / "dvd.img");
    ASSERT_TRUE(dvd.Write(0, 16).Good());
    ASSERT_TRUE(dvd.SyncCache().Good());
    ASSERT_TRUE(dvd.Close(1, 1).Good());
    ASSERT_TRUE(dvd.Close(2).Good());
    EXPECT_SENSE(dvd.In({op::ReadTocPmaAtip, 0x02, 0x02, 0, 0, 0, 0, 0x01, 0, 0}, 256),
                 sense::InvalidFieldInCdb)
        << "a CD's TOC only";
}

// Attach must return null and explain why, both for a state file it cannot parse and for a
// well-formed one that belongs to another medium. The first message names the line at fault, the
// second the medium on file.
TEST(Persistence, ABrokenOrForeignStateFileIsAnAttachError) {
    fs::path dir = MakeTestDir();
    std::ofstream(dir / "a.img.state", std::ios::binary)
        << "plivanto-virtual-disc 1\nmedium cd-r\nsession what\n";
    std::ofstream(dir / "b.img.state", std::ios::binary)
        << "plivanto-virtual-disc 1\nmedium cd-r\n";
    std::string error;
    EXPECT_EQ(vdrive::Attach(VirtualDriveAddress("cd-r", dir / "a.img"), &error), nullptr);
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;
    EXPECT_EQ(vdrive::Attach(VirtualDriveAddress("dvd+rw", dir / "b.img"), &error), nullptr);
    EXPECT_NE(error.find("holds a cd-r disc"), std::string::npos) << error;
}

} // namespace
