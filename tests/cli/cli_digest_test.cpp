// plivanto-cli's SHA-256 lines and files: burn, verify and burn-files against virtual
// recorders, checked against sha256sum run on the image and on the files the program wrote.
#include "case_name.h"
#include "cli_runner.h"
#include "iso_maker.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// sha256sum's digest of the file; "" when it could not be run.
std::string Sha256sum(const fs::path &file) {
    std::string out;
    if (!RunCommand("sha256sum " + Quote(file.string()), &out) || out.size() < 64)
        return "";
    return out.substr(0, 64);
}

// The value on the line of stdout that starts with the label; "" when none does.
std::string LineValue(const std::string &out, const std::string &label) {
    std::vector<std::string> lines = PhaseLines(out, label);
    return lines.size() == 1 ? lines[0].substr(label.size()) : "";
}

constexpr const char *ImageLine = "SHA-256 of the image: ";
constexpr const char *DiscLine = "SHA-256 read from the disc: ";

class CliDigest : public CliTest {
  protected:
    TCliResult Run(const std::string &medium, const std::string &command) {
        return RunCli("--drive " + Quote(Disc(medium)) + " " + command, Dir);
    }
    // `sha256sum -c` of the file, run in the test's directory; its exit code.
    int CheckSumFile(const fs::path &file, std::string *out) {
        return RunCommand("cd " + Quote(Dir.string()) + " && sha256sum -c " + Quote(file.string()) +
                              " 2>&1",
                          out)
                   ? 0
                   : 1;
    }
    // Changes one byte of the disc file.
    void ChangeDiscByte(int64_t offset) {
        std::fstream disc(Dir / "disc.img", std::ios::in | std::ios::out | std::ios::binary);
        disc.seekg(offset);
        char byte = 0;
        disc.get(byte);
        disc.seekp(offset);
        disc.put(char(byte ^ 0x5A));
        ASSERT_TRUE(disc.good());
    }
};

struct TSizeCase {
    const char *Name;
    int64_t Size;
};

class CliDigestOfImage : public CliDigest, public ::testing::WithParamInterface<TSizeCase> {};

// burn --verify --sha256: both lines give sha256sum's digest, and sha256sum -c takes the file;
// so does a later verify's --sha256 file.
TEST_P(CliDigestOfImage, BurnAndVerifyPrintAndWriteSha256sumsDigest) {
    const fs::path image = WriteImage(Dir / "image.iso", GetParam().Size);
    const std::string expected = Sha256sum(image);
    ASSERT_EQ(expected.size(), 64u);
    const fs::path burnSum = Dir / "burn.sha256", verifySum = Dir / "verify.sha256";
    auto r = Run("dvd+r",
                 "burn " + Quote(image.string()) + " --verify --sha256 " + Quote(burnSum.string()));
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_EQ(LineValue(r.Out, ImageLine), expected) << r.Out;
    EXPECT_EQ(LineValue(r.Out, DiscLine), expected) << r.Out;
    EXPECT_LT(r.Out.find("Write done.\n"), r.Out.find(ImageLine)) << r.Out;
    EXPECT_NE(r.Out.find("Verifying done, all files okay.\n"), std::string::npos) << r.Out;
    EXPECT_EQ(ReadAll(burnSum), expected + "  " + image.string() + "\n");
    std::string check;
    EXPECT_EQ(CheckSumFile(burnSum, &check), 0) << check;

    r = Run("dvd+r", "verify " + Quote(image.string()) + " --sha256 " + Quote(verifySum.string()));
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_EQ(LineValue(r.Out, DiscLine), expected) << r.Out;
    EXPECT_EQ(ReadAll(verifySum), ReadAll(burnSum));
}

INSTANTIATE_TEST_SUITE_P(Sizes, CliDigestOfImage,
                         ::testing::Values(TSizeCase{"WholeSectors", 96 * 2048},
                                           TSizeCase{"PartSector", 3 * 65536 + 5000}),
                         TCaseName());

// verify --expect with the image gone: the right digest (given, or in a sha256sum file)
// passes, a wrong one fails with a line that says so; a disc changed in one byte reads as
// another digest, and the verify against the image names the sector.
TEST_F(CliDigest, ExpectChecksTheDiscAgainstADigest) {
    const int64_t size = 3 * 65536 + 5000;
    const fs::path image = WriteImage(Dir / "image.iso", size);
    const std::string right = Sha256sum(image);
    ASSERT_EQ(Run("dvd+rw", "burn " + Quote(image.string()) + " --sha256 " +
                                Quote((Dir / "image.sha256").string()))
                  .Exit,
              0);
    std::string wrong = right;
    wrong[10] = wrong[10] == '0' ? '1' : '0';
    const std::string sizeOption = " --size " + std::to_string(size);

    for (const std::string &expect : {right, (Dir / "image.sha256").string()}) {
        auto r = Run("dvd+rw", "verify --expect " + Quote(expect) + sizeOption);
        EXPECT_EQ(r.Exit, 0) << expect << '\n' << r.Out << r.Err;
        EXPECT_EQ(LineValue(r.Out, DiscLine), right) << r.Out;
        EXPECT_NE(r.Out.find("Verifying done, all files okay.\n"), std::string::npos) << r.Out;
    }
    auto r = Run("dvd+rw", "verify --expect " + wrong + sizeOption);
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    EXPECT_EQ(LineValue(r.Out, DiscLine), right) << r.Out;
    EXPECT_NE(r.Err.find("Verifying done with error (the SHA-256 read from the disc is not the "
                         "one expected, " +
                         wrong + ").\n"),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(r.Out.find("all files okay"), std::string::npos) << r.Out;

    ChangeDiscByte(77 * 2048 + 1000);
    r = Run("dvd+rw", "verify --expect " + right + sizeOption);
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    const std::string changed = LineValue(r.Out, DiscLine);
    EXPECT_EQ(changed.size(), 64u) << r.Out;
    EXPECT_NE(changed, right);
    r = Run("dvd+rw", "verify " + Quote(image.string()));
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Err.find("Verifying done with error (Sector 77 differs from the image.)"),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(LineValue(r.Out, DiscLine), "") << "a verify that stopped early prints no digest";
}

// Without --size the disc tells how much to read: an ISO 9660 volume its size (on a CD the
// track is longer), else the track's recorded size.
TEST_F(CliDigest, ExpectReadsTheVolumeOrTheTrack) {
    if (!HaveTool(TIsoTool::Genisoimage))
        GTEST_SKIP() << "genisoimage is not installed (tools/install-deps.sh)";
    WriteSourceTree(Dir / "tree", {{"docs/a.txt", 70000}, {"b.bin", 5000}});
    std::string error;
    ASSERT_TRUE(MakeIso(TIsoTool::Genisoimage, "-J", Dir / "tree", Dir / "tree.iso", &error))
        << error;
    const fs::path plain = WriteImage(Dir / "plain.img", 96 * 2048);
    struct TCase {
        const char *Medium;
        fs::path Image;
    } cases[] = {{"cd-r", Dir / "tree.iso"}, {"dvd+r", plain}};
    for (const TCase &c : cases) {
        const std::string drive =
            "--drive " + Quote(Disc(c.Medium, c.Medium + std::string(".img")));
        ASSERT_EQ(RunCli(drive + " burn " + Quote(c.Image.string()), Dir).Exit, 0) << c.Medium;
        auto r = RunCli(drive + " verify --expect " + Sha256sum(c.Image), Dir);
        EXPECT_EQ(r.Exit, 0) << c.Medium << '\n' << r.Out << r.Err;
        EXPECT_EQ(LineValue(r.Out, DiscLine), Sha256sum(c.Image)) << r.Out;
    }
}

TEST_F(CliDigest, ExpectWithoutADigestIsBadUsage) {
    std::ofstream(Dir / "bad.sha256") << "not a digest  image.iso\n";
    for (const std::string &expect : {std::string("abc123"), (Dir / "bad.sha256").string(),
                                      (Dir / "missing.sha256").string()}) {
        auto r = Run("dvd+rw", "--trace verify --expect " + Quote(expect));
        EXPECT_EQ(r.Exit, 2) << expect;
        EXPECT_NE(r.Err.find("plivanto-cli: --expect " + expect +
                             ": neither a SHA-256 (64 hex digits) nor a sha256sum file"),
                  std::string::npos)
            << r.Err;
        EXPECT_EQ(r.Err.find("scsi: READ(10) 28 "), std::string::npos) << r.Err;
    }
}

// burn-files: the digest of the data written, on a line named after the volume; the disc
// read back over its volume gives the same.
TEST_F(CliDigest, BurnFilesWritesTheDigestOfItsData) {
    WriteSourceTree(Dir / "A", {{"docs/notes.txt", 70000}, {"b.bin", 5000}});
    const fs::path sum = Dir / "files.sha256";
    auto r = Run("cd-r", "burn-files " + Quote((Dir / "A").string()) +
                             " --volume-id NOTES --verify --sha256 " + Quote(sum.string()));
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    const std::string digest = LineValue(r.Out, ImageLine);
    ASSERT_EQ(digest.size(), 64u) << r.Out;
    EXPECT_EQ(LineValue(r.Out, DiscLine), digest) << r.Out;
    EXPECT_EQ(ReadAll(sum), digest + "  NOTES.iso\n");
    r = Run("cd-r", "verify --expect " + Quote(sum.string()));
    EXPECT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_EQ(LineValue(r.Out, DiscLine), digest) << r.Out;
}

} // namespace
