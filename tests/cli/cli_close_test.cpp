// A burn killed before its closing (SIGKILL: no handler runs) leaves its session incomplete,
// as a real drive keeps it: every command names that session, and `close` closes it as the
// burn would have, after which the disc takes a new session again.
#include "add_files_fixture.h"
#include "case_name.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <csignal>

namespace fs = std::filesystem;

namespace {

struct TCloseCase {
    const char *Medium;
    const char *Name;
    bool Finalize;
    const char *CloseCdb; // the CLOSE TRACK/SESSION that ends the session, as the trace shows it
    const char *StatusAfter;
    // The closed session still shows where its data ends. A DVD-R's track is reserved for
    // the whole session, and the drive pads what the killed burn left of it when it closes.
    bool EndShows = true;
};
void PrintTo(const TCloseCase &c, std::ostream *os) { *os << c.Medium; }

class CliClose : public CliTest, public ::testing::WithParamInterface<TCloseCase> {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        WriteSourceTree(Dir / "A", {{"one.txt", 4}});
        WriteSourceTree(Dir / "big", {{"big.bin", 8 << 20}});
        WriteSourceTree(Dir / "later", {{"later.txt", 7000}});
    }

    TCliResult Run(const std::string &args) {
        return RunCli("--trace --drive " + Quote(Disc(GetParam().Medium)) + " " + args, Dir);
    }
    std::string Path(const std::string &p) { return Quote((Dir / p).string()); }

    // Burns A, then starts appending a large file at 1x and kills the program once data has
    // reached the disc.
    void KillAnAppend() {
        ASSERT_EQ(Run("burn-files " + Path("A")).Exit, 0);
        TBackgroundCli cli({"--trace", "--drive", Disc(GetParam().Medium), "burn-files", "--append",
                            "--speed", "1x", (Dir / "big").string()},
                           Dir);
        ASSERT_TRUE(cli.Spawned);
        ASSERT_TRUE(cli.WaitForError("scsi: WRITE(10)"));
        cli.Signal(SIGKILL);
        EXPECT_EQ(cli.Wait().Exit, -1);
        ASSERT_NE(ReadAll(Dir / "disc.img.state").find("session open"), std::string::npos);
    }
};

constexpr const char *Note = "session 2 is incomplete (a burn stopped before closing it); "
                             "`plivanto-cli close` closes it";

} // namespace

TEST_P(CliClose, EveryCommandNamesTheIncompleteSession) {
    KillAnAppend();
    const TCliResult info = Run("info");
    EXPECT_EQ(info.Exit, 0);
    EXPECT_NE(info.Out.find("disc status: incomplete\n"), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find(" sectors (incomplete)\n"), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("free space: 0 sectors"), std::string::npos) << info.Out;
    EXPECT_NE(info.Err.find(Note), std::string::npos) << info.Err;
    const TCliResult json = Run("--json info");
    EXPECT_NE(json.Out.find("\"disc_status\":\"incomplete\""), std::string::npos) << json.Out;
    EXPECT_NE(json.Out.find("\"number\":2,\"start\""), std::string::npos) << json.Out;
    EXPECT_NE(json.Out.find("\"incomplete\":true"), std::string::npos) << json.Out;

    WriteImage(Dir / "image.iso", 65536);
    for (const std::string &refused :
         {std::string("ls"), "burn-files --append " + Path("later"), "burn " + Path("image.iso")}) {
        const TCliResult r = Run(refused);
        EXPECT_EQ(r.Exit, 1) << refused;
        EXPECT_NE(r.Err.find(Note), std::string::npos) << refused << '\n' << r.Err;
        EXPECT_EQ(r.Err.find("scsi: WRITE(10)"), std::string::npos) << refused;
        EXPECT_EQ(r.Err.find("takes no further session"), std::string::npos) << refused;
    }
}

TEST_P(CliClose, CloseLeavesADiscThatTakesTheNextSession) {
    KillAnAppend();
    const TCloseCase &c = GetParam();
    const TCliResult close = Run(c.Finalize ? "close --finalize" : "close");
    ASSERT_EQ(close.Exit, 0) << close.Out << close.Err;
    const std::string disc = "the " + std::string(c.Name) + " disc";
    EXPECT_EQ(close.Out,
              "Closed session 2 of " + disc +
                  (c.Finalize ? " and finalized it.\n" : "; it takes further sessions.\n"));
    EXPECT_NE(close.Err.find(std::string("scsi: CLOSE TRACK/SESSION ") + c.CloseCdb),
              std::string::npos)
        << close.Err;
    EXPECT_EQ(close.Err.find("scsi: WRITE(10)"), std::string::npos) << close.Err;
    EXPECT_EQ(ReadAll(Dir / "disc.img.state").find("session open"), std::string::npos);
    const TCliResult info = Run("info");
    EXPECT_NE(info.Out.find(std::string("disc status: ") + c.StatusAfter + "\n"), std::string::npos)
        << info.Out;
    EXPECT_EQ(info.Err.find("incomplete"), std::string::npos) << info.Err;
    EXPECT_NE(Run("ls --session 1").Out.find("\\one.txt"), std::string::npos);
    if (c.Finalize)
        return;
    // The closed session lists the killed file whole, though only part of it was recorded:
    // an append builds on the session before it.
    const TCliResult refused = Run("burn-files --append " + Path("later"));
    if (c.EndShows) {
        EXPECT_EQ(refused.Exit, 1);
        EXPECT_NE(refused.Err.find("Session 2 of the disc was not completely written: the data "
                                   "of \\big\\big.bin is not all on the disc"),
                  std::string::npos)
            << refused.Err;
        EXPECT_EQ(refused.Err.find("scsi: WRITE(10)"), std::string::npos);
    }
    const TCliResult append =
        c.EndShows ? Run("burn-files --append --session 1 " + Path("later")) : refused;
    ASSERT_EQ(append.Exit, 0) << append.Out << append.Err;
    const TCliResult ls = Run("ls");
    EXPECT_NE(ls.Out.find("\\later.txt\t7000\t"), std::string::npos) << ls.Out;
    EXPECT_NE(ls.Out.find("\\one.txt\t4\t"), std::string::npos) << ls.Out;
    EXPECT_EQ(Run("close").Out, "The " + std::string(c.Name) +
                                    " disc has no incomplete session: nothing to close.\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliClose,
    ::testing::Values(TCloseCase{"dvd+r", "DVD+R", false, "5b 00 02 00 00 ff ", "appendable"},
                      TCloseCase{"cd-r", "CD-R", false, "5b 01 02 ", "appendable"},
                      TCloseCase{"bd-r", "BD-R", true, "5b 01 06 ", "complete"},
                      TCloseCase{"dvd-r", "DVD-R", false, "5b 00 02 ", "appendable", false}),
    [](const ::testing::TestParamInfo<TCloseCase> &p) {
        std::string name;
        for (const char *m = p.param.Medium; *m; ++m)
            name += *m == '+'                                      ? "Plus"
                    : std::isalnum(static_cast<unsigned char>(*m)) ? std::string(1, *m)
                                                                   : "";
        return name + (p.param.Finalize ? "Finalized" : "");
    });

// Finalizing a disc whose sessions are all closed: DVD+R and BD-R have a close function for
// it; a CD or DVD-R is finalized only by closing a session, so nothing is sent to it.
TEST_F(CliTest, FinalizingAClosedDiscAsTheMediumAllows) {
    WriteSourceTree(Dir / "A", {{"one.txt", 4}});
    const struct {
        const char *Medium;
        int Exit;
        const char *Said;
        bool Closes;
    } cases[] = {
        {"dvd+r", 0, "Finalized the DVD+R disc.\n", true},
        {"bd-r", 0, "Finalized the BD-R disc.\n", true},
        {"cd-r", 1, "the CD-R disc is finalized only by closing a session", false},
        {"dvd-r", 1, "the DVD-R disc is finalized only by closing a session", false},
    };
    for (const auto &c : cases) {
        const std::string drive = "--trace --drive " + Quote(Disc(c.Medium, c.Medium)) + " ";
        ASSERT_EQ(RunCli(drive + "burn-files " + Quote((Dir / "A").string()), Dir).Exit, 0);
        const TCliResult r = RunCli(drive + "close --finalize", Dir);
        EXPECT_EQ(r.Exit, c.Exit) << c.Medium << r.Err;
        EXPECT_NE((r.Out + r.Err).find(c.Said), std::string::npos) << c.Medium << r.Out << r.Err;
        EXPECT_EQ(r.Err.find("scsi: CLOSE TRACK/SESSION 5b 0") != std::string::npos, c.Closes)
            << c.Medium;
        const std::string status = RunCli(drive + "info", Dir).Out;
        EXPECT_NE(status.find(c.Closes ? "disc status: complete" : "disc status: appendable"),
                  std::string::npos)
            << c.Medium << status;
    }
}
