// plivanto-cli info and drives against a virtual recorder, the command trace it prints, and
// the one-line errors with their exit codes.
#include "cli_runner.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

// Runs the command line program as a child process on virtual drives and checks its exit code,
// stdout and stderr. The fixture adds an image maker to the shared one, and two parameterised
// fixtures derive from it: one burns a disc and then asks for its state in a second run, the other
// feeds bad arguments or a bad environment. Nothing but the files under Dir links one run to the
// next, so a test that needs an earlier result must pass the same drive address again.
class CliInfo : public CliTest {
  protected:
    // An ISO 9660 image made by genisoimage, as a user would have one.
    fs::path MakeIso() {
        fs::create_directories(Dir / "tree");
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before genisoimage reads it.
        std::ofstream(Dir / "tree" / "hello.txt") << "hello\n";
        auto iso = Dir / "image.iso";
        std::string cmd = "genisoimage -quiet -V TEST -o " + Quote(iso.string()) + " " +
                          Quote((Dir / "tree").string()) + " 2>/dev/null";
        // A shell that cannot find the tool returns a non-zero status too, so the empty path
        // covers that case, and the caller turns it into a skipped test.
        if (std::system(cmd.c_str()) != 0)
            return {};
        return iso;
    }
};

TEST_F(CliInfo, ReportsABlankWriteOnceDisc) {
    auto r = RunCli("--drive " + Quote(Disc("cd-r")) + " info", Dir);
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Out.find("drive: virtual: PLIVANTO VIRTUAL CD-R"), std::string::npos) << r.Out;
    // The newlines at both ends pin the whole line: "disc type: 2" followed by another digit would
    // not match. The drive line above is searched without a leading newline, so it may be the
    // first line of the output.
    EXPECT_NE(r.Out.find("\ndisc type: 2 (CD-R)\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("\nerasable: no\n"), std::string::npos);
    EXPECT_NE(r.Out.find("\nsessions: 0\n"), std::string::npos);
    EXPECT_NE(r.Out.find("\ncan write: yes\n"), std::string::npos);
    EXPECT_NE(r.Out.find("\nunderrun protection: yes\n"), std::string::npos);
    // These values depend on the drive, so just the key at the start of a line is required.
    for (const char *key :
         {"last track: ", "max write speed: ", "current write speed: ", "current read speed: "})
        EXPECT_NE(r.Out.find(std::string("\n") + key), std::string::npos) << key;
    EXPECT_TRUE(r.Err.empty()) << r.Err;
}

TEST_F(CliInfo, ReportsAnErasableDisc) {
    auto r = RunCli("--drive " + Quote(Disc("dvd+rw")) + " info", Dir);
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Out.find("\ndisc type: 10 (DVD+RW)\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("\nerasable: yes\n"), std::string::npos);
}

TEST_F(CliInfo, ReportsAReadOnlyDiscLoadedFromAnImage) {
    fs::path iso = MakeIso();
    if (iso.empty())
        GTEST_SKIP() << "genisoimage is not installed";
    // The image itself is the disc file here, so its single session is what info must count below.
    auto r = RunCli("--drive " + Quote(VirtualDriveAddress("dvd-rom", iso)) + " info", Dir);
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Out.find("\ndisc type: 4 (DVD-ROM)\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("\nerasable: no\n"), std::string::npos);
    EXPECT_NE(r.Out.find("\nsessions: 1\n"), std::string::npos);
    EXPECT_NE(r.Out.find("\ncan write: no\n"), std::string::npos) << r.Out;
}

// Whether the disc in the drive can take data, after a burn that left it closed or not.
struct TAfterBurnCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold
    // letters, digits or underscores alone.
    const char *Name;
    const char *Medium;
    // Put into the command line unquoted; an empty string burns with the defaults.
    const char *BurnOptions;
    bool CanWrite;
};

class CliCanWrite : public CliInfo, public ::testing::WithParamInterface<TAfterBurnCase> {};

TEST_P(CliCanWrite, FollowsTheDiscsStatus) {
    const TAfterBurnCase &c = GetParam();
    // 131072 bytes, which is 64 whole sectors of 2048 bytes.
    fs::path image = WriteImage(Dir / "image.iso", 2 * 65536);
    std::string drive = "--drive " + Quote(Disc(c.Medium)) + " ";
    auto burn = RunCli(drive + "burn " + c.BurnOptions + " " + Quote(image.string()), Dir);
    ASSERT_EQ(burn.Exit, 0) << burn.Out << burn.Err;
    // A second process with the same address, so the answer has to come from what the burn left in
    // the disc file.
    auto r = RunCli(drive + "info", Dir);
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Out.find(std::string("\ncan write: ") + (c.CanWrite ? "yes" : "no") + "\n"),
              std::string::npos)
        << r.Out;
}

// The two CD-R rows differ in --finalize alone, which shows that it is the option and not the
// medium that closes the disc. The DVD+RW row stays writable after a burn because the medium can
// be overwritten.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliCanWrite,
    ::testing::Values(TAfterBurnCase{"FinalizedCdR", "cd-r", "--finalize", false},
                      TAfterBurnCase{"AppendableCdR", "cd-r", "", true},
                      TAfterBurnCase{"FinalizedDvdR", "dvd-r", "--finalize", false},
                      TAfterBurnCase{"DvdPlusRw", "dvd+rw", "", true}),
    [](const ::testing::TestParamInfo<TAfterBurnCase> &p) { return std::string(p.param.Name); });

TEST_F(CliInfo, TraceShowsEveryCommandOnStderr) {
    auto r = RunCli("--trace --drive " + Quote(Disc("cd-r")) + " info", Dir);
    ASSERT_EQ(r.Exit, 0) << r.Err;
    // One trace line is the command's name, its bytes in hex, the data direction, a byte count and
    // the outcome. "scsi: INQUIRY 12 00 00 00 40 00 in 64 -> good" matches; a refused command ends
    // like "check 03/0c/00", which is sense key, ASC and ASCQ.
    std::regex line(
        R"(scsi: [A-Z][A-Z0-9()/ ]* ([0-9a-f]{2} )+(in|out|none) \d+ -> (good|check [0-9a-f]{2}/[0-9a-f]{2}/[0-9a-f]{2}|failed))");
    std::istringstream err(r.Err);
    std::string l;
    int count = 0;
    while (std::getline(err, l)) {
        EXPECT_TRUE(std::regex_match(l, line)) << l;
        ++count;
    }
    // Without a minimum, an empty stderr would pass the loop above with nothing checked.
    EXPECT_GT(count, 5);
    // The count must agree with the allocation length in the command bytes: 0x40 is 64 here, and
    // 0x72 is 114 in the next check.
    EXPECT_NE(r.Err.find("scsi: INQUIRY 12 00 00 00 40 00 in 64 -> good\n"), std::string::npos);
    EXPECT_NE(r.Err.find("scsi: GET CONFIGURATION 46 02 00 00 00 00 00 00 72 00 in 114 -> good\n"),
              std::string::npos);
    EXPECT_EQ(r.Out.find("scsi:"), std::string::npos);
}

struct TErrorCase {
    const char *Name;
    // Each DIR is replaced by the test's directory when the test runs, since the table is built
    // before that directory is known.
    std::string Args;
    int Exit;
    // A part of stderr that must appear, not the whole text.
    const char *Says;
    std::string Env = ""; // VAR=value words for the run
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Failure messages then show the row's name instead of its raw bytes.
void PrintTo(const TErrorCase &c, std::ostream *os) { *os << c.Name; }

class CliErrors : public CliInfo, public ::testing::WithParamInterface<TErrorCase> {};

TEST_P(CliErrors, GiveOneClearLineAndTheirExitCode) {
    // The match is case-sensitive and hits DIR anywhere in the text, so a new row must not use
    // these three letters for something else.
    std::string args = std::regex_replace(GetParam().Args, std::regex("DIR"), Dir.string());
    std::string env = std::regex_replace(GetParam().Env, std::regex("DIR"), Dir.string());
    auto r = RunCli(args, Dir, env);
    EXPECT_EQ(r.Exit, GetParam().Exit) << r.Err;
    EXPECT_NE(r.Err.find(GetParam().Says), std::string::npos) << r.Err;
    // Errors belong on stderr alone, so a script reading stdout gets nothing from a failed run.
    EXPECT_TRUE(r.Out.empty()) << r.Out;
}

// Exit code 1 goes with a well-formed drive whose file or device cannot be used, and 2 with a
// command line or environment value that is itself refused. Drive numbers start at 0, so with one
// drive found, number 1 is already out of range. In the last row the error must name the drive's
// none.iso and not the image to burn.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliErrors,
    ::testing::Values(
        TErrorCase{"MissingIso", "--drive virtual:dvd-rom:DIR/none.iso info", 1, "none.iso"},
        TErrorCase{"DeviceAsDiscFile", "--drive virtual:dvd+rw:/dev/null info", 1,
                   "'/dev/null' is not a regular file"},
        TErrorCase{"UnknownMedium", "--drive virtual:dvd-x:DIR/d.img info", 2, "dvd-x"},
        TErrorCase{"MalformedVirtualSpec", "--drive virtual:cd-r info", 2, "virtual:"},
        TErrorCase{"NoSuchDevice", "--drive DIR/sr9 info", 1, "no such"},
        TErrorCase{"IndexOutOfRange", "--drive 25 info", 2, "no drive 25"},
        TErrorCase{"IndexPastTheOnlyDrive", "--drive 1 info", 2,
                   "plivanto-cli: no drive 1 (1 drive found)\n",
                   "PLIVANTO_VIRTUAL_DRIVE=virtual:cd-r:DIR/d.img"},
        TErrorCase{"UnknownOption", "--frobnicate info", 2, "frobnicate"},
        TErrorCase{"NoCommand", "", 2, "subcommand"},
        TErrorCase{"UnknownCommand", "burnx", 2,
                   "plivanto-cli: unknown command 'burnx' (one of drives, info, speeds, eject, "
                   "burn, burn-files, mkiso, erase, verify, ls, read, close)"},
        TErrorCase{"UnknownCommandBeforeAKnownOne", "burnx info", 2, "unknown command 'burnx'"},
        TErrorCase{"BadEnvironmentMedium", "info", 2,
                   "plivanto-cli: PLIVANTO_VIRTUAL_DRIVE: unknown medium 'dvd-x'",
                   "PLIVANTO_VIRTUAL_DRIVE=virtual:dvd-x:DIR/d.img"},
        TErrorCase{"MalformedEnvironmentDrive", "drives", 2,
                   "PLIVANTO_VIRTUAL_DRIVE: a virtual drive is virtual:MEDIUM:FILE",
                   "PLIVANTO_VIRTUAL_DRIVE=dvd+rw"},
        TErrorCase{"EnvironmentIsoMissing", "burn DIR/x.iso", 1, "none.iso",
                   "PLIVANTO_VIRTUAL_DRIVE=virtual:dvd-rom:DIR/none.iso"}),
    [](const auto &p) { return std::string(p.param.Name); });

TEST_F(CliInfo, DrivesListsTheVirtualRecorderEvenWithoutAHome) {
    // The -u words unset both variables, so neither can supply a drive or a state directory from
    // the developer's own shell. HOME names a directory that this test does not create.
    auto r = RunCli("drives", Dir,
                    "-u PLIVANTO_VIRTUAL_DRIVE -u XDG_STATE_HOME HOME=" +
                        Quote((Dir / "no-home-yet").string()));
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Out.find("0:0:0,virtual: PLIVANTO VIRTUAL DVD+RW"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("virtual:dvd+rw:"), std::string::npos);
}

TEST_F(CliInfo, EnvironmentChoosesTheScansVirtualRecorder) {
    // No --drive is given, so the BD-RE type can come from the environment variable alone.
    auto r = RunCli("info", Dir, "PLIVANTO_VIRTUAL_DRIVE=" + Quote(Disc("bd-re")));
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Out.find("\ndisc type: 16 (BD-RE)\n"), std::string::npos) << r.Out;
}
