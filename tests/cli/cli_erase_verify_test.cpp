// plivanto-cli erase, verify and burn --verify against virtual recorders: what they print, their
// exit codes, and what the disc holds afterwards.
#include "cli_runner.h"
#include "iso_builder.h"
#include "iso_maker.h"
#include "test_image.h"
#include "unwritable_file.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {
// 201608 bytes: 98 full sectors of 2048 and a last one holding only 904, so the image does not end
// on a sector boundary. It must stay long enough to hold sector 37, which a test damages, and
// larger than the file-size limit set for the erase further down.
constexpr int64_t ImageSize = 3 * 65536 + 5000;

class CliEraseVerify : public CliTest {
  protected:
    // The source image, which Burn writes and the verify tests compare with; SetUp makes it anew
    // for each test.
    fs::path Image;

    void SetUp() override {
        CliTest::SetUp();
        Image = WriteImage(Dir / "image.iso", ImageSize);
    }

    // Each call is a separate run of the program, so a disc carries over from one call to the next
    // only through the files in Dir. A test names the same medium in all its calls.
    TCliResult Run(const std::string &medium, const std::string &command) {
        return RunCli("--drive " + Quote(Disc(medium)) + " " + command, Dir);
    }
    // The options are appended straight after the quoted path, so they must begin with a space, as
    // " --verify" does.
    TCliResult Burn(const std::string &medium, const std::string &options = "") {
        return Run(medium, "burn " + Quote(Image.string()) + options);
    }

    // Changes one byte of a sector of the disc file.
    void Damage(uint32_t sector) {
        // Opening for both reading and writing keeps the file's contents; out alone would truncate
        // the disc to nothing.
        std::fstream disc(Dir / "disc.img", std::ios::in | std::ios::out | std::ios::binary);
        // Sector 37 gives 37 * 2048 + 100 = 75876. The cast comes before the multiplication so
        // that a high sector number does not overflow 32 bits.
        disc.seekp(std::streamoff(sector) * 2048 + 100);
        // Flipping all bits of the byte the image has at this offset guarantees a difference. This
        // relies on the image being burned from sector 0, so that disc and image offsets agree.
        disc.put(char(ImageByte(int64_t(sector) * 2048 + 100) ^ 0xFF));
    }
};
} // namespace

TEST_F(CliEraseVerify, BurnWithVerifyReadsTheDiscBack) {
    auto r = Burn("dvd+r", " --verify");
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    size_t written = r.Out.find("Write done.\n"), verified = r.Out.find("Verifying disc ...\n");
    ASSERT_NE(written, std::string::npos) << r.Out;
    ASSERT_NE(verified, std::string::npos) << r.Out;
    EXPECT_LT(written, verified);
    EXPECT_NE(r.Out.find("Verifying done, all files okay.\n"), std::string::npos) << r.Out;
}

TEST_F(CliEraseVerify, VerifyNamesTheSectorThatDiffers) {
    ASSERT_EQ(Burn("dvd+rw").Exit, 0);
    // The undamaged disc must pass first, so that the later failure can only come from the changed
    // byte.
    ASSERT_EQ(Run("dvd+rw", "verify " + Quote(Image.string())).Exit, 0);
    Damage(37);
    auto r = Run("dvd+rw", "verify " + Quote(Image.string()));
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Err.find("Verifying done with error ("), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("37"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out.find("all files okay"), std::string::npos) << r.Out;
}

TEST_F(CliEraseVerify, VerifyNeedsSomethingToCompareWith) {
    auto missing = Run("dvd+rw", "verify " + Quote((Dir / "no.iso").string()));
    EXPECT_EQ(missing.Exit, 1);
    EXPECT_NE(missing.Err.find("Verifying done with error (Error opening file: cannot open the "
                               "image "),
              std::string::npos)
        << missing.Err;
    ASSERT_EQ(Burn("dvd+rw").Exit, 0);
    std::ofstream(Dir / "empty.iso").close();
    // The second path is a proc file: it reports a size of 0 although reading it yields text. Both
    // must be refused alike.
    for (const fs::path &empty : {Dir / "empty.iso", fs::path("/proc/self/status")}) {
        auto r = Run("dvd+rw", "--trace verify " + Quote(empty.string()));
        EXPECT_EQ(r.Exit, 1) << empty;
        EXPECT_NE(r.Err.find("Verifying done with error (The image is empty: there is nothing "
                             "to compare the disc with).\n"),
                  std::string::npos)
            << r.Err;
        // With --trace the SCSI commands appear on stderr, so a missing READ(10), opcode 28, shows
        // that the refusal came before any disc data was compared.
        EXPECT_EQ(r.Err.find("scsi: READ(10) 28 "), std::string::npos) << "no READ: " << r.Err;
        EXPECT_EQ(r.Out.find("all files okay"), std::string::npos) << r.Out;
    }
    auto nothing = Run("dvd+rw", "verify");
    EXPECT_EQ(nothing.Exit, 1);
    // The disc holds the burned image, whose bytes are no file system.
    EXPECT_NE(nothing.Err.find("Verifying done with error (Nothing to verify: session 1 of the "
                               "disc holds no ISO 9660 file system)."),
              std::string::npos)
        << nothing.Err;
}

// The files it could reach read back well, but not every part of the directory was read.
TEST_F(CliEraseVerify, VerifyOfTheFilesFailsWhenPartsOfTheDirectoryCannotBeRead) {
    TIsoBuilder b(64);
    b.Descriptor(16, 1, 40);
    // FILE;1 at 50 lies within the 64 given to the builder, while GONE at 5000 and FAR at 6000
    // point far past it. Those are the 2 parts counted in the message, and GONE is named because
    // it comes first.
    b.Directory(40, 40,
                {FileRecord("FILE;1", 50, 9), DirRecord("GONE", 5000), DirRecord("FAR", 6000)});
    b.Save(Dir / "cut.iso");
    auto r = RunCli("--drive " + Quote(VirtualDriveAddress("dvd-rom", Dir / "cut.iso")) + " verify",
                    Dir);
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Out.find("all files okay"), std::string::npos) << r.Out;
    EXPECT_NE(r.Err.find("Verifying done with error (2 parts of the directory of session 1 could "
                         "not be read, the first: \\GONE\\)."),
              std::string::npos)
        << r.Err;
}

TEST_F(CliEraseVerify, VerifyWithoutAnImageReadsTheFilesOfTheLastSession) {
    WriteSourceTree(Dir / "tree", {{"docs/a.txt", 70000}, {"b.bin", 5000}});
    std::string error;
    ASSERT_TRUE(MakeIso(TIsoTool::Genisoimage, "-J", Dir / "tree", Dir / "tree.iso", &error))
        << error;
    ASSERT_EQ(Run("dvd+rw", "burn " + Quote((Dir / "tree.iso").string())).Exit, 0);
    auto r = Run("dvd+rw", "--trace verify");
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("Verifying done, all files okay.\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Err.find("scsi: READ(10) 28 "), std::string::npos) << r.Err;
}

TEST_F(CliEraseVerify, QuickEraseLeavesAWrittenCdRwBlank) {
    ASSERT_EQ(Burn("cd-rw").Exit, 0);
    // Shows that there was a session to erase; without it, the 0 at the end would prove nothing.
    // The newlines around the text make it match a whole line.
    ASSERT_NE(Run("cd-rw", "info").Out.find("\nsessions: 1\n"), std::string::npos);
    auto r = Run("cd-rw", "--trace erase --quick");
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("Erasing disc ...\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("Erase done.\n"), std::string::npos) << r.Out;
    // In the second byte, 11, the low digit 1 selects minimal blanking and the 10 bit asks the
    // drive to answer before the blanking has finished.
    EXPECT_NE(r.Err.find("scsi: BLANK a1 11 "), std::string::npos) << r.Err; // BLANK, minimal
    EXPECT_NE(Run("cd-rw", "info").Out.find("\nsessions: 0\n"), std::string::npos);
}

TEST_F(CliEraseVerify, EraseRefusesADiscThatIsNotRewritable) {
    auto r = Run("cd-r", "--trace erase");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Err.find("the CD-R disc cannot be erased: it is not rewritable"), std::string::npos)
        << r.Err;
    EXPECT_EQ(r.Err.find("scsi: BLANK a1"), std::string::npos) << r.Err;
}

// The disc file cannot be emptied: the erase fails saying why, and the disc keeps its session.
TEST_F(CliEraseVerify, EraseOfADiscFileTheHostWillNotEmptyFails) {
    ASSERT_EQ(Burn("dvd-rw").Exit, 0);
    // Locked only after the burn, which still has to write this file, and kept in scope until the
    // last run. An Error of 0 means the file could not be made unwritable; otherwise it is the
    // errno expected in the message.
    TUnwritableFile locked(Dir / "disc.img");
    if (locked.Error == 0)
        GTEST_SKIP() << "no immutable flag here, and a read-only mode does not stop root";
    auto r = Run("dvd-rw", "erase --full");
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    EXPECT_EQ(r.Out.find("Erase done.\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Err.find("Erase done with error."), std::string::npos) << r.Err;
    std::string reason = std::generic_category().message(locked.Error);
    // The system's text starts with a capital, but the program puts it mid-sentence: "Permission
    // denied" is expected as "permission denied".
    reason[0] = char(std::tolower(reason[0]));
    EXPECT_NE(r.Err.find("the virtual recorder could not empty its disc file " +
                         (Dir / "disc.img").string() + ": " + reason),
              std::string::npos)
        << r.Err;
    EXPECT_NE(Run("dvd-rw", "info").Out.find("\nsessions: 1\n"), std::string::npos);
}

// A file-size limit ends neither a burn nor an erase by its signal: the write fails, and the
// note says what to do.
TEST_F(CliEraseVerify, EraseUnderAFileSizeLimitFailsSayingSo) {
    ASSERT_EQ(Burn("dvd+rw").Exit, 0);
    // The limit applies to this run alone, so the burn before it is unaffected. Shells count 100
    // blocks of 512 or 1024 bytes, at most 102400 bytes, which is less than the disc file already
    // holds. Exceeding it raises SIGXFSZ, which by default kills the process; the exit code 1
    // shows that the program survived to report the error.
    auto r = RunCli("--drive " + Quote(Disc("dvd+rw")) + " erase", Dir, "", "ulimit -f 100;");
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    EXPECT_NE(r.Err.find("Erase done with error."), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("disc.img: file too large. The host failed, not the disc: make room "
                         "(or raise the file size limit)"),
              std::string::npos)
        << r.Err;
}

TEST_F(CliEraseVerify, EraseOptionsExcludeEachOther) {
    // Exit code 2 marks a wrong command line, as opposed to the 1 of an operation that failed.
    EXPECT_EQ(Run("cd-rw", "erase --quick --full").Exit, 2);
}

TEST_F(CliEraseVerify, InterruptDoesNotStopAnErase) {
    ASSERT_EQ(Burn("cd-rw").Exit, 0);
    TBackgroundCli cli({"--drive", Disc("cd-rw"), "erase"}, Dir);
    ASSERT_TRUE(cli.Spawned);
    // The interrupt must arrive once the erase is under way; sent earlier, it would test the
    // program's start-up instead.
    ASSERT_TRUE(cli.WaitForOutput("Start erasing disc ..."));
    cli.Interrupt();
    auto r = cli.Wait();
    EXPECT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_NE(r.Err.find("an erase cannot be aborted"), std::string::npos) << r.Err;
    EXPECT_NE(r.Out.find("Erase done.\n"), std::string::npos) << r.Out;
}
