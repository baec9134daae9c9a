// The disc on the host: which files can hold it, the lock that keeps a disc being written to
// one writer, and state saves that fail or go through a symbolic link.
#include "files.h"
#include "raw_cdb_drive.h"
#include "test_dir.h"
#include "vdrive/backend.h"
#include "vdrive/host_file.h"
#include "virtual_drive_address.h"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;
using vtest::TDrive;

namespace {

#ifndef _WIN32 // FIFOs, device nodes and symbolic links to them are POSIX file kinds
TEST(DiscFile, OnlyARegularFileOrNoneHoldsADisc) {
    fs::path dir = MakeTestDir();
    fs::create_directories(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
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
        EXPECT_FALSE(fs::exists(c.File.string() + ".state")) << spec;
        vdrive::Forget(spec);
    }

    std::ofstream(dir / "disc.img").close();
    fs::create_symlink(dir / "disc.img", dir / "link.img");
    TDrive d("dvd+rw", dir / "link.img");
    ASSERT_TRUE(d.Write(0, 16, 0x5A).Good()) << "a link to a regular file is that file";
    EXPECT_EQ(fs::file_size(dir / "disc.img"), 16u * 2048);
}
#endif

// Two drive addresses that spell one disc file differently are two recorders on one disc, as
// two programs would have it.
class DiscLock : public ::testing::Test {
  protected:
    fs::path Dir = MakeTestDir();
    TDrive A{"cd-r", Dir / "disc.img", TDrive::SmallDisc(10000)};
    TDrive B{"cd-r", Dir / "." / "disc.img", TDrive::SmallDisc(10000)};
};

TEST_F(DiscLock, ADiscBeingWrittenIsInUseForEveryOtherWriter) {
    ASSERT_EQ(A.Reopen(true), 0);
    ASSERT_TRUE(A.Write(0, 400, 0x41).Good());
    EXPECT_EQ(B.Reopen(true), vdrive::BusyError()) << "held for writing";
    ASSERT_EQ(B.Reopen(false), 0);
    auto write = B.Write(0, 400, 0x42);
    EXPECT_FALSE(write.Delivered) << "a write while another holds the disc";
    EXPECT_EQ(write.OsError, vdrive::BusyError());
    EXPECT_FALSE(B.SyncCache().Delivered);
    EXPECT_TRUE(B.DiscInfo().Good()) << "questions are still answered";

    ASSERT_TRUE(A.SyncCache().Good());
    ASSERT_TRUE(A.Close(2).Good());
    ASSERT_EQ(A.Reopen(false), 0) << "the job ends";
    ASSERT_EQ(B.Reopen(true), 0);
    EXPECT_EQ(B.DiscInfo().Data[2] & 3, 2) << "the other's disc as it left it";
    EXPECT_SENSE(B.Write(0, 400, 0x42), sense::WriteProtected);
    EXPECT_EQ(ReadBytes(Dir / "disc.img")[399 * 2048], 0x41);
}

TEST_F(DiscLock, OneWriterAtATimeEvenBeforeTheDiscFileExists) {
    ASSERT_EQ(A.Reopen(true), 0);
    EXPECT_FALSE(fs::exists(Dir / "disc.img")) << "nothing written yet";
    EXPECT_EQ(A.Reopen(true), 0);
    ASSERT_EQ(B.Reopen(true), 0);
    ASSERT_TRUE(B.Write(0, 300, 0x42).Good());
    auto write = A.Write(0, 300, 0x41);
    EXPECT_FALSE(write.Delivered);
    EXPECT_EQ(write.OsError, vdrive::BusyError());
    ASSERT_TRUE(B.SyncCache().Good());
    B.Reopen(false);
    EXPECT_SENSE(A.Write(0, 300, 0x41), sense::InvalidAddressForWrite) << "the track B wrote";
    EXPECT_EQ(ReadBytes(Dir / "disc.img")[0], 0x42);
}

TEST_F(DiscLock, TheSameRecorderIsHeldByOneJobAtATime) {
    ASSERT_EQ(A.Reopen(true), 0);
    TDeviceHandle second = InvalidDeviceHandle;
    int osError = 0;
    EXPECT_FALSE(VirtualOpen(A.Spec.c_str(), &second, &osError, true));
    EXPECT_EQ(osError, vdrive::BusyError());
    EXPECT_TRUE(VirtualOpen(A.Spec.c_str(), &second, &osError, false)) << "shared opens pass";
    VirtualClose(second);
}

// A save that fails is a failed command: its sectors may be on file, the disc's state is not.
struct TSaveFault {
    const char *Name;
    void (*Break)(const fs::path &state); // after the first good save
    int HostError;                        // the errno the failed save passes on
};

// Windows reports a directory in the way of a file as access denied.
#ifdef _WIN32
constexpr int TemporaryInTheWay = EACCES, StateInTheWay = EACCES;
#else
constexpr int TemporaryInTheWay = EEXIST, StateInTheWay = EISDIR;
#endif

const TSaveFault SaveFaults[] = {
    {"TemporaryFileIsADirectory",
     [](const fs::path &state) { fs::create_directory(state.string() + ".tmp"); },
     TemporaryInTheWay},
    {"StateFileBecameADirectory",
     [](const fs::path &state) {
         fs::remove(state);
         fs::create_directories(state / "x");
     },
     StateInTheWay},
};

void PrintTo(const TSaveFault &c, std::ostream *os) { *os << c.Name; }

class FailedSave : public ::testing::TestWithParam<TSaveFault> {};

TEST_P(FailedSave, FailsTheCommandThatCausedIt) {
    fs::path dir = MakeTestDir(), state = dir / "disc.img.state";
    TDrive d("cd-r", dir / "disc.img", TDrive::SmallDisc(100000));
    ASSERT_TRUE(d.Write(0, 100).Good());
    GetParam().Break(state);
    vtest::TReply failed = d.Write(100, 100);
    EXPECT_SENSE(failed, sense::WriteError);
    EXPECT_EQ(failed.HostError, GetParam().HostError) << "the save's own reason";
    EXPECT_SENSE(d.SyncCache(), sense::WriteError);
    EXPECT_SENSE(d.Close(2), sense::WriteError);
    EXPECT_EQ(ReadAll(state).find("closed"), std::string::npos) << "what failed is not on file";
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedSave, ::testing::ValuesIn(SaveFaults),
                         [](const auto &p) { return std::string(p.param.Name); });

TEST(FailedSave, InAJobFailsTheFirstWriteAndTheCacheFlush) {
    fs::path dir = MakeTestDir();
    TDrive d("dvd+r", dir / "disc.img", TDrive::SmallDisc(100000));
    fs::create_directory(dir / "disc.img.state.tmp");
    ASSERT_EQ(d.Reopen(true), 0);
    EXPECT_SENSE(d.Write(0, 16), sense::WriteError);
    EXPECT_SENSE(d.SyncCache(), sense::WriteError);
    EXPECT_FALSE(fs::exists(dir / "disc.img.state"));
}

// Later in a job the state is saved off the WRITE's path, at most once a second; a save that
// fails there fails a WRITE after it, and the cache flush, so the job still learns of it.
TEST(FailedSave, InTheBackgroundFailsALaterWrite) {
    fs::path dir = MakeTestDir();
    TDrive d("dvd+r", dir / "disc.img", TDrive::SmallDisc(100000));
    ASSERT_EQ(d.Reopen(true), 0);
    ASSERT_TRUE(d.Write(0, 16).Good());
    fs::create_directory(dir / "disc.img.state.tmp");
    vtest::TReply failed;
    for (uint32_t lba = 16; lba < 16 * 400; lba += 16) { // up to 10 s of writes
        failed = d.Write(lba, 16);
        if (!failed.Good())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_SENSE(failed, sense::WriteError);
    EXPECT_EQ(failed.HostError, TemporaryInTheWay) << "the folder in the way of the temporary file";
    EXPECT_SENSE(d.SyncCache(), sense::WriteError);
}

TEST(StateSave, GoesThroughASymbolicLinkToItsTarget) {
    fs::path dir = MakeTestDir();
    fs::create_directories(dir / "states");
    std::error_code ec;
    fs::create_symlink(fs::path("states") / "real.state", dir / "disc.img.state", ec);
    if (ec)
        GTEST_SKIP() << "no symbolic links here: " << ec.message();
    TDrive d("dvd+r", dir / "disc.img", TDrive::SmallDisc(100000));
    ASSERT_TRUE(d.Write(0, 32).Good());
    ASSERT_TRUE(d.Close(1, 1).Good());
    EXPECT_TRUE(fs::is_symlink(dir / "disc.img.state"));
    EXPECT_NE(ReadAll(dir / "states" / "real.state").find("track 0 32 closed size=32\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "states" / "real.state.tmp"));
    EXPECT_FALSE(fs::exists(dir / "disc.img.state.tmp"));

    d.Reattach(TDrive::SmallDisc(100000));
    EXPECT_EQ(d.DiscInfo().Data[6], 2) << "the closed track and the next one";
}

} // namespace
