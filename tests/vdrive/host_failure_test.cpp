// Failures of the recorder's own files on the host: a blank or format that cannot empty the
// disc file fails and leaves the disc as it was, and every failure says which file failed
// doing what.
#include "files.h"
#include "media_list.h"
#include "raw_cdb_drive.h"
#include "test_dir.h"
#include "unwritable_file.h"

#include <cerrno>
#include <fstream>

namespace fs = std::filesystem;
using vtest::TDrive;

namespace {

// BLANK (Immed) or FORMAT UNIT (a format list, as the erase job sends it), after something was
// recorded.
struct TEraseCase {
    const char *Medium;
    std::vector<uint8_t> FormatList; // empty: BLANK
};
void PrintTo(const TEraseCase &c, std::ostream *os) { *os << c.Medium; }

const TEraseCase EraseCases[] = {
    {"cd-rw", {}},
    {"dvd-rw", {}},
    {"dvd-rw", {0, 0x82, 0, 8, 0, 0, 0, 0, 0x54, 0, 0, 0x10}},
    {"dvd-ram", {0, 0x82, 0, 8, 0, 0x22, 0x21, 0x20, 0, 0, 0x08, 0}},
    {"dvd+rw", {0, 0x82, 0, 8, 0, 0x23, 0x05, 0x40, 0x98, 0, 0, 0}},
    {"bd-re", {0, 0x82, 0, 8, 0, 0, 0x02, 0x80, 0xC0, 0, 0x10, 0}},
};

class UnwritableDiscFile : public ::testing::TestWithParam<TEraseCase> {
  protected:
    fs::path Dir = MakeTestDir();
    TDrive Drive{GetParam().Medium, Dir / "disc.img", TDrive::SmallDisc(100000)};
    std::string State = Drive.File.string() + ".state";

    void SetUp() override {
        ASSERT_TRUE(Drive.Write(0, 320, 0x5C).Good());
        ASSERT_TRUE(Drive.SyncCache().Good());
        ASSERT_TRUE(fs::exists(State));
    }

    vtest::TReply Erase() {
        if (GetParam().FormatList.empty())
            return Drive.None({op::Blank, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        return Drive.Out({op::FormatUnit, 0x11, 0, 0, 0, 0}, GetParam().FormatList);
    }

    // The erase fails with the host's reason, and the disc is as it was: its state on file
    // and as the drive reports it.
    void ExpectRefused(int error) {
        std::string stateBefore = ReadAll(State);
        std::vector<uint8_t> infoBefore = Drive.DiscInfo().Data;
        vtest::TReply r = Erase();
        EXPECT_SENSE(r, sense::WriteError);
        if (error != 0) {
            EXPECT_EQ(r.HostError, error);
        } else {
            EXPECT_NE(r.HostError, 0);
        }
        EXPECT_EQ(r.HostTask, THostTask::EmptyDisc);
        EXPECT_TRUE(Drive.None({op::TestUnitReady, 0, 0, 0, 0, 0}).Good()) << "nothing started";
        EXPECT_EQ(Drive.DiscInfo().Data, infoBefore) << "the disc is not blank";
        EXPECT_EQ(ReadAll(State), stateBefore);
    }
};

#ifndef _WIN32
TEST_P(UnwritableDiscFile, ThatIsImmutableOrReadOnlyFailsTheErase) {
    TUnwritableFile locked(Drive.File);
    if (locked.Error == 0)
        GTEST_SKIP() << "no immutable flag here, and a read-only mode does not stop root";
    std::vector<uint8_t> info = Drive.DiscInfo().Data;
    ExpectRefused(locked.Error);
    EXPECT_EQ(ReadBytes(Drive.File).size(), 320u * 2048) << "the data is still there";
    Drive.Reattach(TDrive::SmallDisc(100000));
    EXPECT_EQ(Drive.DiscInfo().Data, info) << "as a recorder reads it from its files";
}
#endif

TEST_P(UnwritableDiscFile, ThatIsAFolderNowFailsTheErase) {
    Drive.Reattach(TDrive::SmallDisc(100000)); // Windows keeps an open file's name until closed
    fs::remove(Drive.File);
    fs::create_directory(Drive.File);
#ifdef _WIN32
    ExpectRefused(0);
#else
    ExpectRefused(EISDIR);
#endif
}

INSTANTIATE_TEST_SUITE_P(Media, UnwritableDiscFile, ::testing::ValuesIn(EraseCases),
                         [](const auto &p) {
                             return MediumTestName(p.param.Medium) +
                                    (p.param.FormatList.empty() ? "Blank" : "Format");
                         });

// Which file failed, doing what: the state saved, or the sectors read (written: in
// write_test.cpp).
TEST(HostFailure, SaysWhichFileFailedDoingWhat) {
    fs::path dir = MakeTestDir();
    TDrive d("dvd+rw", dir / "disc.img", TDrive::SmallDisc(4096));
    ASSERT_TRUE(d.Write(0, 16).Good());
    fs::create_directory(dir / "disc.img.state.tmp");
    vtest::TReply save = d.Write(16, 16);
    EXPECT_SENSE(save, sense::WriteError);
    EXPECT_EQ(save.HostTask, THostTask::SaveState);

#ifndef _WIN32 // Windows will not open a folder as a file at all
    std::ofstream(dir / "image.img", std::ios::binary) << std::string(4096, 'x');
    TDrive reader("dvd+rw", dir / "image.img", TDrive::SmallDisc(4096));
    fs::remove(reader.File);
    fs::create_directory(reader.File); // before the recorder first opens it
    vtest::TReply read = reader.Read(0, 1);
    EXPECT_SENSE(read, sense::UnrecoveredReadError);
    EXPECT_EQ(read.HostTask, THostTask::ReadDisc);
#endif
}

} // namespace
