// The disc on the host: which files can hold it, and the lock that keeps a disc being written
// to one writer.
#include "files.h"
#include "raw_cdb_drive.h"
#include "test_dir.h"
#include "vdrive/backend.h"
#include "virtual_drive_address.h"

#include <cerrno>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using vtest::TDrive;

namespace {

TEST(DiscFile, OnlyARegularFileOrNoneHoldsADisc) {
    fs::path dir = MakeTestDir();
    fs::create_directories(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    // The link itself is no device, but its target is, so this case shows that links are followed
    // before the kind of file is judged.
    fs::create_symlink("/dev/null", dir / "to-null");
    struct {
        const char *Medium;
        fs::path File;
    } refused[] = {{"dvd+rw", "/dev/null"},     {"cd-r", dir / "folder"},
                   {"bd-re", dir / "fifo"},     {"dvd-ram", dir / "to-null"},
                   {"dvd-rom", dir / "folder"}, {"dvd+rw", "/dev/zero"}};
    for (const auto &c : refused) {
        std::string spec = VirtualDriveAddress(c.Medium, c.File), error;
        EXPECT_EQ(vdrive::Attach(spec, &error), nullptr) << spec;
        EXPECT_NE(error.find("'" + c.File.string() + "' is not a regular file"), std::string::npos)
            << error;
        // A refused attach must not leave a state file beside the path either.
        EXPECT_FALSE(fs::exists(c.File.string() + ".state")) << spec;
        vdrive::Forget(spec);
    }

    std::ofstream(dir / "disc.img").close();
    fs::create_symlink(dir / "disc.img", dir / "link.img");
    TDrive d("dvd+rw", dir / "link.img");
    ASSERT_TRUE(d.Write(0, 16, 0x5A).Good()) << "a link to a regular file is that file";
    EXPECT_EQ(fs::file_size(dir / "disc.img"), 16u * 2048);
}

// Two drive addresses that spell one disc file differently are two recorders on one disc, as
// two programs would have it.
class DiscLock : public ::testing::Test {
  protected:
    // Must stay declared before A and B: members are initialised in this order, and both drives
    // build their paths from it.
    fs::path Dir = MakeTestDir();
    TDrive A{"cd-r", Dir / "disc.img", TDrive::SmallDisc(10000)};
    // The extra "." keeps this address different as text from A's, while the host resolves both to
    // the same file.
    TDrive B{"cd-r", Dir / "." / "disc.img", TDrive::SmallDisc(10000)};
};

TEST_F(DiscLock, ADiscBeingWrittenIsInUseForEveryOtherWriter) {
    ASSERT_EQ(A.Reopen(true), 0);
    ASSERT_TRUE(A.Write(0, 400, 0x41).Good());
    EXPECT_EQ(B.Reopen(true), EBUSY) << "held for writing";
    // The refused open left B without a handle. A shared one is needed to show that the write
    // itself is refused too, not just the exclusive open.
    ASSERT_EQ(B.Reopen(false), 0);
    auto write = B.Write(0, 400, 0x42);
    EXPECT_FALSE(write.Delivered) << "a write while another holds the disc";
    EXPECT_EQ(write.OsError, EBUSY);
    EXPECT_FALSE(B.SyncCache().Delivered);
    EXPECT_TRUE(B.DiscInfo().Good()) << "questions are still answered";

    ASSERT_TRUE(A.SyncCache().Good());
    ASSERT_TRUE(A.Close(2).Good());
    ASSERT_EQ(A.Reopen(false), 0) << "the job ends";
    ASSERT_EQ(B.Reopen(true), 0);
    // The low two bits of byte 2 are the disc status, and 2 means complete. B learns this from the
    // disc, since A did the closing.
    EXPECT_EQ(B.DiscInfo().Data[2] & 3, 2) << "the other's disc as it left it";
    EXPECT_SENSE(B.Write(0, 400, 0x42), sense::WriteProtected);
    // Sector 399 is the last of the 400 that A wrote; its fill of 41 shows that neither write by B
    // reached the file.
    EXPECT_EQ(ReadBytes(Dir / "disc.img")[399 * 2048], 0x41);
}

TEST_F(DiscLock, OneWriterAtATimeEvenBeforeTheDiscFileExists) {
    ASSERT_EQ(A.Reopen(true), 0);
    EXPECT_FALSE(fs::exists(Dir / "disc.img")) << "nothing written yet";
    EXPECT_EQ(A.Reopen(true), 0);
    // Both drives now hold exclusive handles, because with no disc file yet the open alone does
    // not shut the other out. B's first write decides it, and A is then refused despite its
    // handle.
    ASSERT_EQ(B.Reopen(true), 0);
    ASSERT_TRUE(B.Write(0, 300, 0x42).Good());
    auto write = A.Write(0, 300, 0x41);
    EXPECT_FALSE(write.Delivered);
    EXPECT_EQ(write.OsError, EBUSY);
    ASSERT_TRUE(B.SyncCache().Good());
    B.Reopen(false);
    // With B's hold gone the command is delivered, and now the disc refuses it: sector 0 of a CD-R
    // is already written.
    EXPECT_SENSE(A.Write(0, 300, 0x41), sense::InvalidAddressForWrite) << "the track B wrote";
    EXPECT_EQ(ReadBytes(Dir / "disc.img")[0], 0x42);
}

TEST_F(DiscLock, TheSameRecorderIsHeldByOneJobAtATime) {
    ASSERT_EQ(A.Reopen(true), 0);
    // Opened directly, because a second TDrive on this address would call Forget on the recorder
    // that A is using.
    TDeviceHandle second = InvalidDeviceHandle;
    int osError = 0;
    EXPECT_FALSE(VirtualOpen(A.Spec.c_str(), &second, &osError, true));
    EXPECT_EQ(osError, EBUSY);
    EXPECT_TRUE(VirtualOpen(A.Spec.c_str(), &second, &osError, false)) << "shared opens pass";
    VirtualClose(second);
}

} // namespace
