// A data disc of a folder's contents and one without the boot image set before, written as
// image files and read back by isoinfo.
#include "component/qrxZavBPro.h"
#include "iso_maker.h"
#include "test_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class FolderContents : public ::testing::Test {
  protected:
    fs::path Dir;
    int Owner = 0;
    TZavBurnerPro Burner{&Owner};

    void SetUp() override {
        std::string out;
        // Checked before the directory is made, so a skipped test leaves nothing behind. A skip in
        // SetUp also keeps the test body from running.
        if (!RunCommand("command -v isoinfo", &out))
            GTEST_SKIP() << "isoinfo is not installed (tools/install-deps.sh)";
        Dir = MakeTestDir("plivanto-folder");
    }

    // isoinfo's description (-d) or Rock Ridge file list (-R -f) of the prepared disc.
    std::string Image(const std::string &isoinfoOptions) {
        // Each call writes the same file again, so a second call in one test describes the newest
        // layout. The checks are EXPECT because ASSERT cannot be used in a function that returns a
        // value.
        const fs::path image = Dir / "out.iso";
        EXPECT_TRUE(Burner.WriteFilesImage(image.string(), {})) << Burner.GetFilesError();
        std::string out;
        EXPECT_TRUE(RunCommand("isoinfo " + isoinfoOptions + " -i '" + image.string() + "'", &out));
        return out;
    }
};

// Names that read as "DEST=PATH" are still the folder's own entries.
TEST_F(FolderContents, MakeTheDiscsRoot) {
    // Split at its equals sign, a=b.txt would become b.txt stored under the name a. The listing
    // must show the whole name instead.
    WriteSourceTree(Dir / "src", {{"a=b.txt", 10}, {"sub/c.txt", 20}, {".dot", 5}});
    ASSERT_TRUE(Burner.PrepareFolderContents((Dir / "src").string())) << Burner.GetFilesError();
    const std::string files = Image("-R -f");
    // The newline in each needle ties the match to the end of a listed path, so a longer name that
    // starts the same does not pass.
    for (const char *path : {"/a=b.txt\n", "/sub/c.txt\n", "/.dot\n"})
        EXPECT_NE(files.find(path), std::string::npos) << path << files;
    // Only what is inside the folder goes on the disc; the folder's own name must not appear as a
    // level above it.
    EXPECT_EQ(files.find("/src"), std::string::npos) << files;
}

TEST_F(FolderContents, OfWhatIsNoFolderAreRefusedNamingIt) {
    WriteSourceTree(Dir / "src", {{"file.txt", 10}});
    struct {
        fs::path Path;
        std::string Error;
    } cases[] = {
        {Dir / "missing", (Dir / "missing").string() + ": No such file or directory"},
        {Dir / "src/file.txt", (Dir / "src/file.txt").string() + ": Not a directory"},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(Burner.PrepareFolderContents(c.Path.string()));
        EXPECT_EQ(Burner.GetFilesError(), c.Error);
        // A refused folder leaves no layout behind that could still be written.
        EXPECT_EQ(Burner.GetPreparedBytes(), 0);
    }
}

TEST_F(FolderContents, LeaveOutABootImageThatWasCleared) {
    WriteSourceTree(Dir / "src", {{"a.txt", 10}});
    // The boot image lies outside the source folder, so it can reach the disc only through
    // SetBootImage.
    WriteSourceTree(Dir / "boot", {{"boot.img", 2048}});
    Burner.SetBootImage((Dir / "boot/boot.img").string());
    ASSERT_TRUE(Burner.PrepareFolderContents((Dir / "src").string()));
    // Finding the text here first gives its absence after the clearing a meaning.
    EXPECT_NE(Image("-d").find("El Torito"), std::string::npos);

    Burner.ClearBootImage();
    EXPECT_EQ(Burner.GetBootImage(), "");
    ASSERT_TRUE(Burner.PrepareFolderContents((Dir / "src").string()));
    EXPECT_EQ(Image("-d").find("El Torito"), std::string::npos);
}

} // namespace
