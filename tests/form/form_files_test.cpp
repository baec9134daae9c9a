// A folder in the image field burns a data disc of its contents with the option controls'
// settings, read back by isoinfo and udfinfo; what cannot be laid out is refused before any
// WRITE; folders and files dropped on the window fill the field.
#include "case_name.h"
#include "form_fixture.h"
#include "iso_maker.h"

#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Drives the window as a user would, burns to the virtual recorder's disc file, then lets outside
// programs read that file and compares the result with the source folder. FormFiles lays out the
// source tree and holds the steps its tests share; three tables of cases add option settings,
// refusals and dropped paths. A test calls DiscBytes before it reads the disc file, since the
// recorder may still hold data back. Paths go into shell commands through Quote, which steps out
// of the quotes for each apostrophe: it's becomes 'it'\''s'.
std::string Quote(const std::string &s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Puts a whole memo into one string, so that one comparison checks its lines, their order and that
// there are no others: a and b give a|b.
std::string Joined(const Lines &lines) {
    std::string out;
    for (const std::string &line : lines)
        out += (out.empty() ? "" : "|") + line;
    return out;
}

class FormFiles : public FormTest {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        std::string out;
        // The skip returns from SetUp before the tree is written, and GoogleTest then leaves the
        // test's body out.
        if (!RunCommand("command -v isoinfo", &out))
            GTEST_SKIP() << "isoinfo is not installed (tools/install-deps.sh)";
        // A subfolder, a name with a leading dot and a file without data. Neither 70000 nor 5000
        // is a multiple of the 2048-byte sector, so both files end in a partly filled one: 35 and
        // 3 sectors.
        WriteSourceTree(
            Dir / "src",
            {{"docs/notes.txt", 70000}, {"b.bin", 5000}, {".hidden", 30}, {"empty", 0}});
    }

    // A file of the disc file as isoinfo extracts it by its Rock Ridge name.
    std::string Extract(const std::string &path) {
        std::string out;
        // EXPECT rather than ASSERT, which cannot stand in a function that returns a value; after
        // a failure the caller's comparison still runs with what was captured.
        EXPECT_TRUE(
            RunCommand("isoinfo -R -i " + Quote(DiscPath().string()) + " -x " + Quote(path), &out));
        return out;
    }

    std::string DiscInfo() {
        std::string out;
        EXPECT_TRUE(RunCommand("isoinfo -d -i " + Quote(DiscPath().string()), &out));
        return out;
    }

    void BurnFolder(const fs::path &folder) {
        Burn(folder);
        // Waits for the start that success and failure share, then asks for the exact line, so a
        // failed burn shows its memo at once instead of using up the wait.
        ASSERT_TRUE(WaitForLastLineStarting("Write done"));
        ASSERT_EQ(LastLine(), "Write done.") << Joined(MemoLines());
    }
};

TEST_F(FormFiles, AFolderBurnsItsContentsIntoTheDiscsRootAndVerifyReadsThemBack) {
    Attach("dvd+r");
    Open();
    // The spaces around the path and the slash at its end must not reach the folder's name: the
    // memo below says src.
    V().SetText(C::ImageEdit, "  " + (Dir / "src").string() + "/ ");
    V().Click(C::BurnButton);
    EXPECT_EQ(Joined(MemoLines()), "Writing data disc from folder src ...");
    EXPECT_TRUE(Enabled(C::AbortButton));
    for (TControl c : JobLockedControls())
        EXPECT_FALSE(Enabled(c)) << NameOf(c);
    ASSERT_TRUE(WaitForMemoLine("Write done."));
    EXPECT_FALSE(Commands(op::Write10).empty());

    V().Click(C::VerifyButton);
    ASSERT_TRUE(WaitForMemoLine("Verifying done, all files okay."));
    EXPECT_FALSE(Commands(op::Read10).empty());
    const char *files[] = {"docs/notes.txt", "b.bin", ".hidden", "empty"};
    std::map<std::string, std::string> burned;
    // Kept before the source is altered below: the disc has to match what was burned, not what the
    // folder holds later.
    for (const char *file : files)
        burned[file] = ReadAll(Dir / "src" / file);
    {
        std::fstream f(Dir / "src/docs/notes.txt", std::ios::in | std::ios::out | std::ios::binary);
        // Overwrites one byte inside the file's 70000 and leaves its length as it was, so a check
        // of sizes would miss it. The stream closes at the end of the block, which writes the byte
        // out before the verify starts.
        f.seekp(40000);
        f.put('\0');
    }
    V().Click(C::VerifyButton);
    ASSERT_TRUE(WaitForLastLineStarting("Verifying done with error (")) << Joined(MemoLines());

    DiscBytes(); // the recorder has put everything into its file
    for (const char *file : files)
        EXPECT_TRUE(Extract(std::string("/") + file) == burned[file]) << file;
    std::string listing;
    ASSERT_TRUE(RunCommand("isoinfo -R -f -i " + Quote(DiscPath().string()), &listing));
    EXPECT_EQ(listing.find("/src"), std::string::npos) << "the folder itself is no entry\n"
                                                       << listing;
}

// With Import Session on, a folder's files join the disc's: here a DVD+RW, whose session grows
// in place, so that isoinfo reads both sets of files at sector 16.
TEST_F(FormFiles, WithImportSessionAFolderIsAddedToTheDisc) {
    WriteSourceTree(Dir / "more", {{"added.txt", 300}});
    Attach("dvd+rw");
    Open();
    BurnFolder(Dir / "src");
    // Ticked only after the first burn, which has to make the disc the second one adds to.
    V().Click(C::ImportSessionCheckBox);
    V().SetText(C::ImageEdit, (Dir / "more").string());
    V().Click(C::BurnButton);
    EXPECT_EQ(Joined(MemoLines()), "Adding the files of folder more to the disc ...");
    ASSERT_TRUE(WaitForMemoLine("Write done.")) << Joined(MemoLines());
    V().Click(C::VerifyButton);
    ASSERT_TRUE(WaitForMemoLine("Verifying done, all files okay."));

    DiscBytes();
    EXPECT_EQ(Extract("/added.txt"), ReadAll(Dir / "more/added.txt"));
    EXPECT_EQ(Extract("/docs/notes.txt"), ReadAll(Dir / "src/docs/notes.txt"));
}

// The disc's UDF bridge is written again though UDF Bridge is off: UDF readers see the added
// files, and the memo says why the disc has UDF.
TEST_F(FormFiles, AFolderAddedToADiscWithUdfKeepsItsUdf) {
    std::string udf;
    if (!RunCommand("command -v udfinfo", &udf))
        GTEST_SKIP() << "udfinfo is not installed (tools/install-deps.sh)";
    WriteSourceTree(Dir / "more", {{"added.txt", 300}});
    Attach("dvd+rw");
    Open();
    V().Click(C::UDFBridgeCheckBox);
    BurnFolder(Dir / "src");
    // A second click clears the box again, so the UDF of the next burn can come from the disc
    // alone.
    V().Click(C::UDFBridgeCheckBox);
    V().Click(C::ImportSessionCheckBox);
    V().SetText(C::ImageEdit, (Dir / "more").string());
    V().Click(C::BurnButton);
    EXPECT_EQ(Joined(MemoLines()),
              "Adding the files of folder more to the disc ...|The disc has a UDF file system: it "
              "is written again with the new files, so that UDF readers see them.");
    ASSERT_TRUE(WaitForMemoLine("Write done.")) << Joined(MemoLines());
    DiscBytes();
    ASSERT_TRUE(RunCommand("udfinfo " + Quote(DiscPath().string()) + " 2>/dev/null", &udf));
    // Four files from src and added.txt make 5; the folder docs is not counted. The line end in
    // the search keeps a number such as 50 from matching.
    EXPECT_NE(udf.find("numfiles=5\n"), std::string::npos) << udf;
}

struct TOptionsCase {
    const char *Name;
    std::function<void(TFakeFormView &, const fs::path &dir)> Set;
    std::vector<std::string> Shown;    // in isoinfo -d's description of the disc
    std::vector<std::string> NotShown; // nor these
    const char *UdfLabel;              // nullptr: no UDF file system
};
// GoogleTest prints a parameter through this; without it a failure would show the struct's bytes.
inline void PrintTo(const TOptionsCase &c, std::ostream *os) { *os << c.Name; }

class FolderOptions : public FormFiles, public ::testing::WithParamInterface<TOptionsCase> {};

TEST_P(FolderOptions, MakeTheDataDisc) {
    const TOptionsCase &c = GetParam();
    // Lies beside src, so it is not burned as one of its files; the rows that want it pick it
    // through the dialog.
    WriteSourceTree(Dir / "boot", {{"boot.img", 2048}});
    Attach("dvd+rw");
    Open();
    c.Set(V(), Dir);
    BurnFolder(Dir / "src");
    DiscBytes();
    const std::string info = DiscInfo();
    for (const std::string &line : c.Shown)
        EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
    for (const std::string &line : c.NotShown)
        EXPECT_EQ(info.find(line), std::string::npos) << line << "\n" << info;
    EXPECT_TRUE(Extract("/docs/notes.txt") == ReadAll(Dir / "src/docs/notes.txt"));

    std::string udf, out;
    if (!RunCommand("command -v udfinfo", &out))
        return;
    // The program's exit status is the answer here: failing is what a disc without UDF should
    // give, so it is not an error in itself.
    const bool hasUdf = RunCommand("udfinfo " + Quote(DiscPath().string()) + " 2>/dev/null", &udf);
    EXPECT_EQ(hasUdf, c.UdfLabel != nullptr) << udf;
    if (c.UdfLabel) {
        EXPECT_NE(udf.find(std::string("label=") + c.UdfLabel), std::string::npos) << udf;
    }
}

// The box comes first, as Type is ignored by a disabled field, and leaving the field is what tells
// the form of the text. The results are not checked: an ignored act shows up as a wrong id on the
// disc.
void SetVolumeId(TFakeFormView &v, const std::string &id) {
    v.Click(C::VolumeIDCheckBox);
    v.TypeAndLeave(C::VolumeIDEdit, id);
}

void ChooseBootImage(TFakeFormView &v, const fs::path &dir) {
    v.Click(C::BootImageCheckBox);
    // Queued before the click, which opens the dialog and takes the answer at once; with an empty
    // queue the dialog counts as cancelled.
    v.FileAnswers = {(dir / "boot/boot.img").string()};
    v.Click(C::BootImageSpeedButton);
}

// The rows with a box cleared again do the full setting first, so that a typed id or chosen file
// left behind would show on the disc.
const TOptionsCase OptionsCases[] = {
    {"Defaults",
     [](TFakeFormView &, const fs::path &) {},
     {"Volume id: PLIVANTO", "Joliet with UCS level 3 found"},
     {"El Torito"},
     nullptr},
    {"VolumeIdAndUdfBridge",
     [](TFakeFormView &v, const fs::path &) {
         SetVolumeId(v, "HOLIDAY");
         v.Click(C::UDFBridgeCheckBox);
     },
     {"Volume id: HOLIDAY"},
     {},
     "HOLIDAY"},
    {"VolumeIdClearedWithItsBox",
     [](TFakeFormView &v, const fs::path &) {
         SetVolumeId(v, "HOLIDAY");
         v.Click(C::VolumeIDCheckBox);
     },
     {"Volume id: PLIVANTO"},
     {},
     nullptr},
    {"NoJoliet",
     [](TFakeFormView &v, const fs::path &) { v.Click(C::JolietFSCheckBox); },
     {"NO Joliet present"},
     {},
     nullptr},
    {"BootImage", ChooseBootImage, {"El Torito VD version 1 found"}, {}, nullptr},
    {"BootImageBoxCleared",
     [](TFakeFormView &v, const fs::path &dir) {
         ChooseBootImage(v, dir);
         v.Click(C::BootImageCheckBox);
     },
     {},
     {"El Torito"},
     nullptr},
};
INSTANTIATE_TEST_SUITE_P(Form, FolderOptions, ::testing::ValuesIn(OptionsCases), TCaseName());

struct TRefusalCase {
    const char *Name;
    // Sets the window up; the text to put into the image field.
    std::function<std::string(TFakeFormView &, const fs::path &dir)> Set;
    std::string Error; // what the memo's second line holds, with DIR for the test's directory
};
inline void PrintTo(const TRefusalCase &c, std::ostream *os) { *os << c.Name; }

class FolderRefusal : public FormFiles, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(FolderRefusal, SaysWhyAndWritesNothing) {
    const TRefusalCase &c = GetParam();
    Attach("dvd+rw");
    Open();
    // A line left in the memo: the count of two below holds only if the refusal cleared it.
    V().Memo = {"from before"};
    V().SetText(C::ImageEdit, c.Set(V(), Dir));
    V().Click(C::BurnButton);
    // The condition never holds, so this runs messages and timers for 100 ms; a late outcome would
    // add a memo line and fail the count.
    V().WaitFor([] { return false; }, 100); // no completion follows
    std::string error = c.Error;
    // The table cannot know the test's directory, so it writes DIR and the first one is replaced
    // here; an error without it stays as it is.
    if (size_t at = error.find("DIR"); at != std::string::npos)
        error.replace(at, 3, Dir.string());
    ASSERT_EQ(MemoLines().size(), 2u) << Joined(MemoLines());
    EXPECT_EQ(MemoLines()[0], "Write data disc failed.");
    EXPECT_EQ(MemoLines()[1], "Error: " + error);
    EXPECT_FALSE(TimerRunning(TFormTimer::WriteTimer));
    EXPECT_FALSE(Enabled(C::AbortButton));
    EXPECT_TRUE(Enabled(C::BurnButton));
    EXPECT_TRUE(Enabled(C::ImageEdit));
    EXPECT_TRUE(Commands(op::Write10).empty());
}

const TRefusalCase RefusalCases[] = {
    {"AFifoInASubfolder",
     [](TFakeFormView &, const fs::path &dir) {
         // A fifo below the top level, so the refusal has to come from a walk through the
         // subfolders.
         EXPECT_EQ(mkfifo((dir / "src/docs/pipe").c_str(), 0644), 0);
         return (dir / "src").string();
     },
     "DIR/src/docs/pipe: not a file, folder or symbolic link"},
    {"AMissingFolder",
     [](TFakeFormView &, const fs::path &dir) { return (dir / "gone").string() + "/"; },
     "DIR/gone/: No such file or directory"},
    {"AnEmptyFolder",
     [](TFakeFormView &, const fs::path &dir) {
         fs::create_directory(dir / "nothing");
         return (dir / "nothing").string();
     },
     "No files or folders to write."},
    {"ABootImageOfAnotherSize",
     [](TFakeFormView &v, const fs::path &dir) {
         // 3000 bytes is neither 2048 nor a floppy size; src itself can be burned, so the boot
         // image alone causes the refusal.
         WriteSourceTree(dir / "boot", {{"boot.img", 3000}});
         v.Click(C::BootImageCheckBox);
         v.FileAnswers = {(dir / "boot/boot.img").string()};
         v.Click(C::BootImageSpeedButton);
         return (dir / "src").string();
     },
     "A boot image is a file of 2048 bytes, or a floppy image of 1.2, 1.44 or 2.88 MB."},
    {"ATestWriteTheDiscCannotDo",
     [](TFakeFormView &v, const fs::path &dir) {
         v.Click(C::TestWriteCheckBox);
         return (dir / "src").string();
     },
     "A DVD+RW disc has no test write: the drive would write for real."},
};
INSTANTIATE_TEST_SUITE_P(Form, FolderRefusal, ::testing::ValuesIn(RefusalCases), TCaseName());

struct TDropCase {
    const char *Name;
    const char *Path; // relative to the test's directory
};
inline void PrintTo(const TDropCase &c, std::ostream *os) { *os << c.Name; }

class DroppedPath : public FormTest, public ::testing::WithParamInterface<TDropCase> {};

TEST_P(DroppedPath, FillsTheImageField) {
    const TDropCase &c = GetParam();
    WriteSourceTree(Dir / "src", {{"a.txt", 10}});
    MakeImage(4096);
    Attach("dvd+rw");
    Open();
    // Shows that a drop replaces the text instead of adding to it.
    V().SetText(C::ImageEdit, "typed before");
    EXPECT_TRUE(V().Drop((Dir / c.Path).string()));
    EXPECT_EQ(Text(C::ImageEdit), (Dir / c.Path).string());
}

const TDropCase DropCases[] = {{"AFolder", "src"}, {"AnImage", "image.iso"}};
INSTANTIATE_TEST_SUITE_P(Form, DroppedPath, ::testing::ValuesIn(DropCases), TCaseName());

TEST_F(FormTest, DropsAreNotTakenWhileABurnRuns) {
    WriteSourceTree(Dir / "src", {{"a.txt", 10}});
    Attach("cd-r", SlowCdRecorder());
    Open();
    ChooseSlowestCdSpeed();
    auto image = MakeImage(1200 * 1024);
    Burn(image);
    ASSERT_FALSE(Enabled(C::ImageEdit));
    EXPECT_FALSE(Form->AcceptsDrop());
    // Calls the form directly, as V().Drop would stop at AcceptsDrop: the form itself has to leave
    // the field alone.
    Form->Dropped((Dir / "src").string());
    EXPECT_EQ(Text(C::ImageEdit), image.string());
    V().Click(C::AbortButton);
    ASSERT_TRUE(WaitForMemoLine("Write done with error (Aborted by user)."));
    EXPECT_TRUE(Form->AcceptsDrop());
}

// The folder just burned reads back as its data disc; the field naming it another way (with
// a separator, through a link) is the same folder.
TEST_F(FormFiles, VerifyOfTheBurnedFolderNamedAnotherWayReadsItsDataDisc) {
    fs::create_directory_symlink(Dir / "src", Dir / "link");
    Attach("dvd+rw");
    Open();
    BurnFolder(Dir / "src");
    V().SetText(C::ImageEdit, (Dir / "link").string() + "/");
    V().Click(C::VerifyButton);
    ASSERT_TRUE(WaitForMemoLine("Verifying done, all files okay.")) << Joined(MemoLines());

    // A file inside the burned folder is not that folder: it must not be verified as the data
    // disc.
    V().SetText(C::ImageEdit, (Dir / "src" / "b.bin").string());
    V().Click(C::VerifyButton);
    ASSERT_TRUE(WaitForLastLineStarting("Verifying done with error")) << Joined(MemoLines());
}
} // namespace
