// plivanto-cli burn-files --append: a second session on a write-once disc that keeps the
// first one's files where they lie, lists them beside the new ones, and leaves the first
// session's sectors as they were.
#include "cli_runner.h"
#include "iso_maker.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// `ls` lines: path -> start sector.
std::map<std::string, std::string> Sectors(const std::string &listing) {
    std::map<std::string, std::string> sectors;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t'), last = line.rfind('\t');
        if (tab != std::string::npos && last != tab)
            sectors[line.substr(0, tab)] = line.substr(last + 1);
    }
    return sectors;
}

class CliAppend : public CliTest, public ::testing::WithParamInterface<const char *> {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        WriteSourceTree(Dir / "A", {{"one.txt", 4}, {"keep.txt", 5000}});
        WriteSourceTree(Dir / "B", {{"two.txt", 70000}, {"one.txt", 9}});
    }

    TCliResult Run(const std::string &args) {
        return RunCli("--trace --drive " + Quote(Disc(GetParam())) + " " + args, Dir);
    }
    std::string Path(const std::string &p) { return Quote((Dir / p).string()); }
};

TEST_P(CliAppend, TheSecondSessionListsBothAndKeepsTheFirst) {
    ASSERT_EQ(Run("burn-files " + Path("A")).Exit, 0);
    const std::string first = ReadAll(Dir / "disc.img");
    const auto before = Sectors(Run("ls").Out);

    auto r = Run("burn-files --append --replace --verify A/one.txt=" + Path("B/one.txt") + " " +
                 Path("B"));
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("Verifying done, all files okay."), std::string::npos) << r.Out;

    const auto after = Sectors(Run("ls").Out);
    EXPECT_EQ(after.at("\\A\\keep.txt"), before.at("\\A\\keep.txt"));
    EXPECT_NE(after.at("\\A\\one.txt"), before.at("\\A\\one.txt"));
    EXPECT_TRUE(after.count("\\B\\two.txt"));
    EXPECT_EQ(Sectors(Run("ls --session 1").Out), before);
    const std::string disc = ReadAll(Dir / "disc.img");
    ASSERT_GE(disc.size(), first.size());
    EXPECT_EQ(disc.compare(0, first.size(), first), 0) << "the first session changed";
    EXPECT_NE(Run("info").Out.find("\nsessions: 2\n"), std::string::npos);
}

// Each is refused before the drive sees a WRITE, in words that say why.
TEST_P(CliAppend, WhatCannotBeAppendedIsRefusedBeforeAnyWrite) {
    auto blank = Run("burn-files --append " + Path("B"));
    EXPECT_EQ(blank.Exit, 1);
    EXPECT_NE(blank.Err.find("it is blank, or closed to further sessions"), std::string::npos)
        << blank.Err;
    ASSERT_EQ(Run("burn-files " + Path("A")).Exit, 0);
    auto taken = Run("burn-files --append A/one.txt=" + Path("B/one.txt"));
    EXPECT_EQ(taken.Exit, 1);
    EXPECT_NE(taken.Err.find("/A/one.txt: the disc holds an entry of that name already"),
              std::string::npos)
        << taken.Err;
    for (const TCliResult &refused : {blank, taken})
        EXPECT_EQ(refused.Err.find("scsi: WRITE(10)"), std::string::npos) << refused.Err;
}

INSTANTIATE_TEST_SUITE_P(Cli, CliAppend, ::testing::Values("dvd+r", "cd-r", "bd-r"),
                         [](const ::testing::TestParamInfo<const char *> &p) {
                             std::string name;
                             for (const char *c = p.param; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

TEST_F(CliTest, AppendingToARewritableDiscIsRefused) {
    WriteSourceTree(Dir / "A", {{"one.txt", 4}});
    ASSERT_EQ(
        RunCli("--drive " + Quote(Disc("dvd+rw")) + " burn-files " + Quote((Dir / "A").string()),
               Dir)
            .Exit,
        0);
    auto r = RunCli("--trace --drive " + Quote(Disc("dvd+rw")) + " burn-files --append " +
                        Quote((Dir / "A").string()),
                    Dir);
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Err.find("only write-once discs take further sessions"), std::string::npos)
        << r.Err;
    EXPECT_EQ(r.Err.find("scsi: WRITE(10)"), std::string::npos) << r.Err;
}

} // namespace
