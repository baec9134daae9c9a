// plivanto-cli burn-files --append: a second session on a disc written in sessions that keeps the
// first one's files where they lie, lists them beside the new ones, and leaves the first
// session's sectors as they were.
#include "add_files_fixture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class CliAppend : public CliAddFiles {};

TEST_P(CliAppend, TheSecondSessionListsBothAndKeepsTheFirst) {
    const TCliResult r = BurnAThenAddB();
    ASSERT_EQ(r.Exit, 0);

    ExpectBothListed();
    EXPECT_EQ(ListedSectors(Run("ls --session 1").Out), Before);
    const std::string disc = ReadAll(Dir / "disc.img");
    ASSERT_GE(disc.size(), First.size());
    EXPECT_EQ(disc.compare(0, First.size(), First), 0) << "the first session changed";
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
    // --replace takes a file for a file: a folder of the disc and its files stay.
    auto fileForFolder = Run("burn-files --append --replace a=" + Path("B/one.txt"));
    EXPECT_EQ(fileForFolder.Exit, 1);
    EXPECT_NE(fileForFolder.Err.find(
                  "/a: the disc holds a folder of that name, and a file never replaces a folder"),
              std::string::npos)
        << fileForFolder.Err;
    auto folderForFile = Run("burn-files --append --replace A/one.txt=" + Path("B"));
    EXPECT_EQ(folderForFile.Exit, 1);
    EXPECT_NE(
        folderForFile.Err.find(
            "/A/one.txt: the disc holds a file of that name, and a folder never replaces a file"),
        std::string::npos)
        << folderForFile.Err;
    for (const TCliResult &refused : {blank, taken, fileForFolder, folderForFile})
        EXPECT_EQ(refused.Err.find("scsi: WRITE(10)"), std::string::npos) << refused.Err;
}

INSTANTIATE_TEST_SUITE_P(Cli, CliAppend, ::testing::Values("dvd+r", "cd-r", "bd-r", "cd-rw"),
                         MediumTestName);

} // namespace
