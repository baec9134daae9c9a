// A session whose burn stopped part way: its directory, written first, lists every file, but
// the disc holds only part of their data. `ls` and a verify of its files name them, and an
// append refuses to build on it and points to the session before it, which still takes one.
#include "add_files_fixture.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

class CliDamagedSession : public CliTest, public ::testing::WithParamInterface<const char *> {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        WriteSourceTree(Dir / "A", {{"small.txt", 3}});
        WriteSourceTree(Dir / "C", {{"a/big.bin", 8 << 20}, {"a/after.txt", 5}});
        WriteSourceTree(Dir / "B", {{"new.txt", 4}});
    }

    TCliResult Run(const std::string &args) {
        return RunCli("--trace --drive " + Quote(Disc(GetParam())) + " " + args, Dir);
    }
    std::string Path(const std::string &p) { return Quote((Dir / p).string()); }

    // Session 1 holds A; session 2, C, was stopped once its first sectors (the volume
    // descriptors and directories) had reached the disc.
    void BurnAThenStopC() {
        ASSERT_EQ(Run("burn-files " + Path("A")).Exit, 0);
        TBackgroundCli cli({"--trace", "--drive", Disc(GetParam()), "burn-files", "--append",
                            "--speed", "1x", (Dir / "C").string()},
                           Dir);
        ASSERT_TRUE(cli.Spawned);
        ASSERT_TRUE(cli.WaitForError("scsi: WRITE(10)"));
        cli.Signal(SIGTERM);
        const TCliResult r = cli.Wait();
        ASSERT_EQ(r.Exit, 1) << r.Out << r.Err;
        ASSERT_NE(r.Err.find("Aborted by user"), std::string::npos) << r.Err;
        const auto listed = ListedSectors(Run("ls").Out);
        ASSERT_TRUE(listed.count("\\C\\a\\big.bin")) << "the stopped session's directory";
    }
};

const char *const Damaged = "\\C\\a\\big.bin";

TEST_P(CliDamagedSession, ListingAndVerifyNameTheFilesTheDiscDoesNotHold) {
    ASSERT_NO_FATAL_FAILURE(BurnAThenStopC());
    const TCliResult ls = Run("ls");
    EXPECT_EQ(ls.Exit, 1);
    EXPECT_NE(ls.Err.find("session 2 was not completely written"), std::string::npos) << ls.Err;
    EXPECT_NE(ls.Err.find(std::string("  ") + Damaged + "\n"), std::string::npos) << ls.Err;
    EXPECT_NE(ls.Out.find("\\small.txt\t3\t"), std::string::npos) << "the listing stands";

    const TCliResult verify = Run("verify");
    EXPECT_EQ(verify.Exit, 1);
    EXPECT_EQ(verify.Out.find("all files okay"), std::string::npos) << verify.Out;
    EXPECT_NE(verify.Err.find("Verifying done with error (session 2 was not completely written"),
              std::string::npos)
        << verify.Err;
    EXPECT_NE(verify.Err.find(Damaged), std::string::npos) << verify.Err;
}

TEST_P(CliDamagedSession, AnAppendRefusesItAndTakesTheSessionBefore) {
    ASSERT_NO_FATAL_FAILURE(BurnAThenStopC());
    const auto first = ListedSectors(Run("ls --session 1").Out);

    const TCliResult refused = Run("burn-files --append " + Path("B"));
    EXPECT_EQ(refused.Exit, 1);
    EXPECT_NE(refused.Err.find("Session 2 of the disc was not completely written: the data of " +
                               std::string(Damaged) + " is not all on the disc"),
              std::string::npos)
        << refused.Err;
    EXPECT_NE(refused.Err.find("give --append --session 1"), std::string::npos) << refused.Err;
    EXPECT_EQ(refused.Err.find("scsi: WRITE(10)"), std::string::npos) << refused.Err;

    const TCliResult added = Run("burn-files --append --session 1 --verify " + Path("B"));
    ASSERT_EQ(added.Exit, 0) << added.Out << added.Err;
    EXPECT_NE(added.Out.find("Verifying done, all files okay."), std::string::npos) << added.Out;
    const TCliResult ls = Run("ls");
    EXPECT_EQ(ls.Exit, 0) << ls.Err;
    const auto after = ListedSectors(ls.Out);
    EXPECT_EQ(after.at("\\A\\small.txt"), first.at("\\A\\small.txt")) << "session 1's file kept";
    EXPECT_TRUE(after.count("\\B\\new.txt"));
    EXPECT_FALSE(after.count(Damaged));
    EXPECT_EQ(Run("verify").Exit, 0);
    // The stopped session's file now reaches into the third session: still not its data.
    EXPECT_EQ(Run("ls --session 2").Exit, 1);
}

INSTANTIATE_TEST_SUITE_P(Cli, CliDamagedSession, ::testing::Values("bd-r", "dvd+r"),
                         MediumTestName);

} // namespace
