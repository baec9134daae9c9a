// Folder A burned to a disc, then folder B (and a new A/one.txt) added to it: what the tests
// of appended sessions and of sessions grown in place share.
#pragma once
#include "cli_runner.h"
#include "iso_maker.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>
#include <string>

// `ls` lines: path -> start sector.
inline std::map<std::string, std::string> ListedSectors(const std::string &listing) {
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

// A test's name: the letters and digits of its medium.
inline std::string MediumTestName(const ::testing::TestParamInfo<const char *> &p) {
    std::string name;
    for (const char *c = p.param; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

// The parameter is the medium.
class CliAddFiles : public CliTest, public ::testing::WithParamInterface<const char *> {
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

    // Burns A, then adds B and the new A/one.txt (--replace) with a read-back. First is the
    // disc file after the first burn, and Before its listing; the addition must succeed.
    std::string First;
    std::map<std::string, std::string> Before;
    TCliResult BurnAThenAddB() {
        EXPECT_EQ(Run("burn-files " + Path("A")).Exit, 0);
        First = ReadAll(Dir / "disc.img");
        Before = ListedSectors(Run("ls").Out);
        TCliResult r = Run("burn-files --append --replace --verify A/one.txt=" + Path("B/one.txt") +
                           " " + Path("B"));
        EXPECT_EQ(r.Exit, 0) << r.Out << r.Err;
        EXPECT_NE(r.Out.find("Verifying done, all files okay."), std::string::npos) << r.Out;
        return r;
    }

    // The former files kept their sectors, the replaced one did not, and B was added.
    void ExpectBothListed() {
        const auto after = ListedSectors(Run("ls").Out);
        EXPECT_EQ(after.at("\\A\\keep.txt"), Before.at("\\A\\keep.txt"));
        EXPECT_NE(after.at("\\A\\one.txt"), Before.at("\\A\\one.txt"));
        EXPECT_TRUE(after.count("\\B\\two.txt"));
    }
};
