// The component's settings: their values after construction and the rules of the cache
// size, boot image and volume ID setters.
#include "component/qrxZavBPro.h"
#include "test_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(Settings, ValuesAfterConstruction) {
    int owner = 0;
    TZavBurnerPro b(&owner);
    EXPECT_TRUE(b.GetBurnProof());
    EXPECT_FALSE(b.GetTestWrite());
    EXPECT_FALSE(b.GetFinalizeDisc());
    EXPECT_FALSE(b.GetReplaceFile());
    EXPECT_EQ(b.GetCacheSize(), 32u);
    EXPECT_TRUE(b.GetJolietFileSystem());
    EXPECT_FALSE(b.GetISO9660v1999FS());
    EXPECT_FALSE(b.GetUDFBridge());
    EXPECT_EQ(b.GetVolumeID(), "");
    EXPECT_EQ(b.GetBootImage(), "");
    EXPECT_EQ(b.GetState(), 0);
    EXPECT_NE(b.GetVersion().find("1.21(RC2)"), std::string::npos);
    EXPECT_NE(b.GetVersion().find("20081020"), std::string::npos);
    EXPECT_TRUE(b.Device().CloseAfterCommand);
}

// One component takes all the values in turn, so each result must come from the value just set and
// not from the one before. 0 and 1 rise to 2, and 2048 falls to 2047, which is 2,146,435,072
// bytes, the last whole megabyte count below 2^31.
TEST(Settings, CacheSizeIsAtLeastTwoAndAtMost2047Megabytes) {
    struct {
        uint32_t Set, Reads;
    } cases[] = {
        {0, 2},       {1, 2},       {2, 2},       {3, 3},       {32, 32},          {625, 625},
        {2047, 2047}, {2048, 2047}, {4096, 2047}, {9999, 2047}, {0xFFFFFFFF, 2047}};
    int owner = 0;
    TZavBurnerPro b(&owner);
    for (const auto &c : cases) {
        b.SetCacheSize(c.Set);
        EXPECT_EQ(b.GetCacheSize(), c.Reads) << c.Set;
        EXPECT_GE(b.Context().CacheBytes, 2097152) << c.Set;
    }
}

class BootImage : public ::testing::Test {
  protected:
    std::filesystem::path Dir;
    int Owner = 0;
    TZavBurnerPro Burner{&Owner};

    void SetUp() override { Dir = MakeTestDir("plivanto-boot"); }

    // resize_file needs an existing file, so an empty one is created and closed first. Only the
    // length matters to these tests, and it is part of the name, so different sizes get different
    // paths.
    std::string File(int64_t size) {
        auto path = Dir / ("boot-" + std::to_string(size) + ".img");
        std::ofstream(path, std::ios::binary).close();
        std::filesystem::resize_file(path, uintmax_t(size));
        return path.string();
    }
};

TEST_F(BootImage, TakesOnlyASectorOrADisketteImage) {
    // One 2048-byte sector, then the 1.2, 1.44 and 2.88 MB diskettes; 1,474,560 is 80 tracks x 2
    // sides x 18 sectors x 512 bytes.
    for (int64_t size : {2048, 1228800, 1474560, 2949120}) {
        std::string path = File(size);
        Burner.SetBootImage(path);
        EXPECT_EQ(Burner.GetBootImage(), path) << size;
        EXPECT_EQ(Burner.Context().BootImageSize, size);
    }
}

TEST_F(BootImage, KeepsTheLastGoodImageAgainstAnythingElse) {
    std::string good = File(1474560);
    Burner.SetBootImage(good);
    ASSERT_EQ(Burner.GetBootImage(), good);
    // The setter's refusal shows only in the getters. 2049 is one byte past a sector, Dir is a
    // directory and not a file, and the empty string does not clear the image.
    for (const std::string &other : {File(1000), File(0), File(2049),
                                     (Dir / "missing.img").string(), Dir.string(), std::string()}) {
        Burner.SetBootImage(other);
        EXPECT_EQ(Burner.GetBootImage(), good) << "after '" << other << "'";
        EXPECT_EQ(Burner.Context().BootImageSize, 1474560);
    }
}

TEST(VolumeID, StoredAsGivenWithAWideCopyOfAtMost31Characters) {
    int owner = 0;
    TZavBurnerPro b(&owner);
    b.SetVolumeID("BACKUP_2024");
    EXPECT_EQ(b.GetVolumeID(), "BACKUP_2024");
    EXPECT_EQ(b.Context().VolumeIDWide, u"BACKUP_2024");
    std::string longer(40, 'V');
    b.SetVolumeID(longer);
    EXPECT_EQ(b.GetVolumeID(), longer);
    EXPECT_EQ(b.Context().VolumeIDWide, std::u16string(31, u'V'));
    // Unlike the boot image, an empty volume ID is taken and clears both copies.
    b.SetVolumeID("");
    EXPECT_EQ(b.GetVolumeID(), "");
    EXPECT_EQ(b.Context().VolumeIDWide, u"");
}

TEST(Abort, WithoutAJobLeavesTheAbortPending) {
    int owner = 0;
    TZavBurnerPro b(&owner);
    b.Abort();
    EXPECT_EQ(b.GetState(), 7);
    // Reading the text uses it up: the first call returns the abort's text, the second the
    // default. A test that needs the text twice must keep it.
    EXPECT_EQ(b.GetErrorText(), "Aborted by user");
    EXPECT_EQ(b.GetErrorText(), "Unknown/No Error!");
}

} // namespace
