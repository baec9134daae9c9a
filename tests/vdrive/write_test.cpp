// WRITE (10) and READ (10): where each kind of disc takes data, the sense it gives when it
// does not, and what lands in the disc file.
#include "media_list.h"
#include "raw_cdb_drive.h"
#include "test_dir.h"

#include <cerrno>
#include <fstream>

namespace fs = std::filesystem;
using vtest::TDrive;

namespace {

// Sends raw commands to virtual discs and checks the sense of the replies, the drive's own report
// of track and disc, and what reaches the image file. Write-once style media accept data only at
// the next writable address, overwritable ones anywhere inside the disc or in whole packets, and a
// simulated burn moves the address but stores nothing. Within a test the commands build on one
// another: a successful write moves the address the next one must use, and closing comes after the
// cache is flushed. SmallDisc caps the capacity so that the end of a disc is cheap to reach.
TEST(SequentialWrite, TakesDataOnlyAtTheNextWritableAddress) {
    TDrive d("dvd-r", MakeTestDir() / "disc.img", TDrive::SmallDisc(4096));
    ASSERT_TRUE(d.Write(0, 32, 0x11).Good());
    ASSERT_TRUE(d.Write(32, 16, 0x22).Good());
    EXPECT_SENSE(d.Write(32, 16), sense::InvalidAddressForWrite) << "behind the NWA";
    EXPECT_SENSE(d.Write(64, 16), sense::InvalidAddressForWrite) << "ahead of the NWA";
    // The range is judged before the writable address: 4096 is wrong on both counts and reports
    // the range.
    EXPECT_SENSE(d.Write(4096, 1), sense::LbaOutOfRange) << "past the capacity";
    // The start is right and the length is one too many: from 48 there are 4048 free blocks and
    // this asks for 4049.
    EXPECT_SENSE(d.Write(48, 4096 - 47), sense::EndOfUserArea) << "runs past the end";

    auto track = d.TrackInfo(1, 1);
    // Still 32 + 16 = 48, so none of the four refused writes moved it.
    EXPECT_EQ(GetBE32(&track.Data[12]), 48u) << "NWA";
    EXPECT_EQ(GetBE32(&track.Data[16]), 4096u - 48) << "free blocks";
    EXPECT_EQ(GetBE32(&track.Data[28]), 47u) << "last recorded address";
    auto info = d.DiscInfo();
    EXPECT_EQ(info.Data[2], 0x05) << "incomplete session on an appendable disc";

    // Blocks 31 and 32 lie on either side of the seam between the two writes, so each shows its
    // own fill byte.
    auto read = d.Read(31, 2);
    ASSERT_TRUE(read.Good());
    EXPECT_EQ(read.Data[0], 0x11);
    EXPECT_EQ(read.Data[2048], 0x22);
    // Blocks 40..47 are recorded and 48..55 are not; the read is refused as a whole.
    EXPECT_SENSE(d.Read(40, 16), sense::LbaOutOfRange) << "partly unwritten";
    EXPECT_EQ(fs::file_size(d.File), 48u * 2048);
}

TEST(SequentialWrite, CompleteDiscIsWriteProtected) {
    TDrive d("cd-r", MakeTestDir() / "disc.img", TDrive::SmallDisc(20000));
    // Zero allows no further session, so closing this one completes the disc.
    ASSERT_TRUE(d.SetMultiSession(0).Good());
    ASSERT_TRUE(d.Write(0, 400).Good());
    ASSERT_TRUE(d.SyncCache().Good());
    ASSERT_TRUE(d.Close(2).Good());
    // 0x0E is a complete last session (11) on a complete disc (10).
    EXPECT_EQ(d.DiscInfo().Data[2], 0x0E);
    // 400 blocks and two of run-out end the track at 402, the first address after it; 552 is 150
    // blocks further on. Neither takes data.
    EXPECT_SENSE(d.Write(402, 1), sense::WriteProtected);
    EXPECT_SENSE(d.Write(552, 1), sense::WriteProtected);
}

// Closing adds to a track (a CD's run-out, whole DVD and BD units): the free blocks leave room
// for it, and a track that fills them closes inside the disc, which then loads again.
TEST(SequentialWrite, FreeBlocksLeaveRoomForWhatClosingAdds) {
    // A CD loses two blocks to the run-out, 1000 - 2 = 998, and one of 301 blocks cannot hold even
    // the shortest closed track, 300 + 2. The dvd-r rounds down to units of 16, 62 * 16 = 992, and
    // the bd-r to units of 32, 31 * 32 = 992. A capacity of whole units loses nothing.
    struct {
        const char *Medium;
        uint32_t Capacity, Free;
    } cases[] = {{"cd-r", 1000, 998},
                 {"cd-rw", 301, 0},
                 {"dvd-r", 1007, 992},
                 {"bd-r", 1000, 992},
                 {"dvd+r", 992, 992}};
    for (const auto &c : cases) {
        TDrive d(c.Medium, MakeTestDir() / (std::string(c.Medium) + ".img"),
                 TDrive::SmallDisc(c.Capacity));
        EXPECT_EQ(GetBE32(&d.TrackInfo(1, 1).Data[16]), c.Free) << c.Medium;
        EXPECT_SENSE(d.Write(0, c.Free + 1), sense::EndOfUserArea) << c.Medium;
        // With no free block there is no track to fill and close; the refused write above is the
        // whole check.
        if (!c.Free)
            continue;
        ASSERT_TRUE(d.Write(0, c.Free).Good()) << c.Medium;
        ASSERT_TRUE(d.SyncCache().Good());
        ASSERT_TRUE(d.Close(1, 1).Good());
        ASSERT_TRUE(d.Close(2).Good()) << c.Medium;
        // Loading checks the tracks against the capacity, so a track that closing had pushed past
        // the end would be refused here.
        d.Reattach(TDrive::SmallDisc(c.Capacity));
        EXPECT_TRUE(d.DiscInfo().Good()) << c.Medium;
    }
}

TEST(OverwritableWrite, TakesDataAnywhereInsideTheDisc) {
    TDrive d("dvd+rw", MakeTestDir() / "disc.img", TDrive::SmallDisc(4096));
    ASSERT_TRUE(d.Write(1000, 3, 0x33).Good());
    ASSERT_TRUE(d.Write(0, 1, 0x44).Good());
    // Block 4095 is the last one. A run over the end gives the range error here, where a
    // sequential disc reports the end of the user area.
    EXPECT_SENSE(d.Write(4095, 2), sense::LbaOutOfRange);
    auto read = d.Read(999, 3);
    ASSERT_TRUE(read.Good());
    EXPECT_EQ(read.Data[0], 0) << "never written: zeros";
    EXPECT_EQ(read.Data[2048], 0x33);
    EXPECT_EQ(d.Read(0, 1).Data[0], 0x44);
    // 0x1E is the erasable bit (0x10) with a complete last session and a complete disc.
    EXPECT_EQ(d.DiscInfo().Data[2], 0x1E) << "one complete session once written";
    EXPECT_SENSE(d.Read(4095, 2), sense::LbaOutOfRange);
}

// Both the start and the length must be multiples of 16 blocks. A bad start such as 40 is an
// address error, a bad length such as 2 or 17 a field error, and the 17 are refused whole,
// including the full packet they begin with.
TEST(OverwritableWrite, RestrictedOverwriteNeedsWholePackets) {
    TDrive d("dvd-rw-ro", MakeTestDir() / "disc.img", TDrive::SmallDisc(4096));
    EXPECT_TRUE(d.Write(32, 16).Good());
    EXPECT_SENSE(d.Write(40, 16), sense::InvalidAddressForWrite);
    EXPECT_SENSE(d.Write(48, 2, 0x21), sense::InvalidFieldInCdb) << "a part of a packet";
    EXPECT_SENSE(d.Write(64, 17, 0x22), sense::InvalidFieldInCdb) << "a packet and a part";
    EXPECT_EQ(d.Read(48, 1).Data[0], 0) << "nothing of a refused write lands";
    EXPECT_EQ(d.Read(64, 1).Data[0], 0);
}

TEST(OverwritableWrite, HandlesOffsetsBeyondFourGigabytes) {
    TDrive d("bd-re", MakeTestDir() / "disc.img");
    // 3000000 * 2048 is 6144000000, past the 4294967296 where a 32-bit byte offset would wrap
    // round and land near the start of the file.
    const uint32_t lba = 3000000; // 6 GB into the disc
    ASSERT_TRUE(d.Write(lba, 2, 0x5A).Good());
    EXPECT_EQ(fs::file_size(d.File), uint64_t(lba + 2) * 2048);
    auto read = d.Read(lba + 1, 1);
    ASSERT_TRUE(read.Good());
    // The last byte of the second block, which is also the last byte of the file.
    EXPECT_EQ(read.Data[2047], 0x5A);
}

// The disc file cannot be created (its directory is a file): the write fails as a drive's
// would, and the transport call carries the host's errno, which no drive would have.
TEST(HostFailure, WriteCarriesTheErrnoOfTheDiscFile) {
    fs::path dir = MakeTestDir();
    std::ofstream(dir / "plain").close();
    TDrive d("dvd+rw", dir / "plain" / "disc.img", TDrive::SmallDisc(4096));
    auto failed = d.Write(0, 1);
    EXPECT_SENSE(failed, sense::WriteError);
#ifdef _WIN32
    EXPECT_EQ(failed.HostError, ENOENT) << "Windows finds no such path";
#else
    EXPECT_EQ(failed.HostError, ENOTDIR);
#endif
    EXPECT_EQ(failed.HostTask, THostTask::WriteDisc);
    // The host's error belongs to the one reply that met it; the next command starts with none.
    EXPECT_EQ(d.DiscInfo().HostError, 0);
}

class TestWrite : public ::testing::TestWithParam<const char *> {};

// A simulated burn goes through the same commands as a real one and leaves nothing.
TEST_P(TestWrite, AcceptsDataAndClosingAndStoresNothing) {
    TDrive d(GetParam(), MakeTestDir() / "disc.img", TDrive::SmallDisc(20000));
    ASSERT_TRUE(d.SetMultiSession(0, true).Good());
    for (uint32_t lba = 0; lba < 320; lba += 32)
        ASSERT_TRUE(d.Write(lba, 32).Good()) << lba;
    // Ten writes of 32 moved the address to 320, so block 0 is behind it even though nothing was
    // stored.
    EXPECT_SENSE(d.Write(0, 1), sense::InvalidAddressForWrite) << "addresses still count";
    EXPECT_TRUE(d.SyncCache().Good());
    EXPECT_TRUE(d.Close(1, 1).Good());
    EXPECT_TRUE(d.Close(2).Good());
    auto info = d.DiscInfo();
    // The mask leaves out the erasable bit, which differs between the write-once and the
    // rewritable media of this suite.
    EXPECT_EQ(info.Data[2] & 0x0F, 0) << "still blank";
    EXPECT_EQ(info.Data[4], 1);
    EXPECT_FALSE(fs::exists(d.File));
    EXPECT_FALSE(fs::exists(d.File.string() + ".state"));
    ASSERT_TRUE(d.SetMultiSession(0, false).Good());
    // Leaving the simulation puts the writable address back to 0.
    EXPECT_TRUE(d.Write(0, 32).Good()) << "a real write starts at the beginning";
}

// GoogleTest does not take a hyphen in a test name, so the media need names of their own.
INSTANTIATE_TEST_SUITE_P(Media, TestWrite, ::testing::Values("cd-r", "cd-rw", "dvd-r", "dvd-rw"),
                         [](const auto &p) { return MediumTestName(p.param); });

} // namespace
