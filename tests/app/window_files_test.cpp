// A folder in the image field burns a data disc of its contents with the option controls'
// settings, read back by isoinfo and udfinfo; what cannot be laid out is refused before any
// WRITE; folders and files dropped on the window fill the field.
#include "case_name.h"
#include "iso_maker.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Wraps a string for the shell in single quotes. An inner quote closes the quoting, is written
// escaped and opens it again, so it's becomes 'it'\''s'. Without this, a space or quote in a path
// would split the isoinfo and udfinfo command lines.
std::string Quote(const std::string &s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

QString Native(const fs::path &path) { return QString::fromStdString(path.string()); }

class WindowFiles : public WindowTest {
  protected:
    // GTEST_SKIP returns from SetUp, so without isoinfo the source tree is not written and the
    // test body does not run. The suites derived from this one inherit that, the refusal cases
    // included, though these never call isoinfo themselves.
    void SetUp() override {
        WindowTest::SetUp();
        std::string out;
        if (!RunCommand("command -v isoinfo", &out))
            GTEST_SKIP() << "isoinfo is not installed (tools/install-deps.sh)";
        // The tree mixes a file in a subfolder that spans many sectors (70000 bytes need 35 of
        // 2048), one with a partly filled last sector, a dot file and a file without data. Tests
        // name these paths again, so a change here must be carried over there.
        WriteSourceTree(
            Dir / "src",
            {{"docs/notes.txt", 70000}, {"b.bin", 5000}, {".hidden", 30}, {"empty", 0}});
    }

    // The disc file as the recorder left it, a file of it as isoinfo extracts it by its Rock
    // Ridge name.
    std::string Extract(const std::string &path) {
        // A failing isoinfo is recorded by EXPECT_TRUE and the text caught so far is still
        // returned, so the caller's comparison fails as well instead of the test stopping here.
        std::string out;
        EXPECT_TRUE(
            RunCommand("isoinfo -R -i " + Quote(DiscPath().string()) + " -x " + Quote(path), &out));
        return out;
    }

    std::string DiscInfo() {
        std::string out;
        EXPECT_TRUE(RunCommand("isoinfo -d -i " + Quote(DiscPath().string()), &out));
        return out;
    }

    // The wait matches the common start of "Write done." and "Write done with error (...)", so a
    // burn that fails ends the wait at once and the exact comparison then prints the memo. A
    // refused burn ends in an "Error: " line instead and runs into the 60 seconds. The ASSERTs
    // leave just this helper; the calling test goes on after a failure.
    void BurnFolder(const fs::path &folder) {
        Burn(folder);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return MemoLines().last().startsWith("Write done"); }, 60000));
        ASSERT_EQ(MemoLines().last(), "Write done.") << MemoLines().join('|').toStdString();
    }
};

TEST_F(WindowFiles, AFolderBurnsItsContentsIntoTheDiscsRootAndVerifyReadsThemBack) {
    Attach("dvd+r");
    Open();
    const QString folder = Native(Dir / "src");
    // Blanks around the path and a slash at its end must not matter: the memo line below still
    // names the folder "src", not an empty last component.
    Form->ImageEdit->setText("  " + folder + "/ ");
    Click(Form->BurnButton);
    EXPECT_EQ(MemoLines().join('|').toStdString(), "Writing data disc from folder src ...");
    EXPECT_TRUE(Form->AbortButton->isEnabled());
    for (QWidget *w : JobLockedControls())
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    ASSERT_TRUE(WaitForMemoLine("Write done."));
    EXPECT_FALSE(Commands(op::Write10).empty());

    Click(Form->VerifyButton);
    ASSERT_TRUE(WaitForMemoLine("Verifying done, all files okay."));
    EXPECT_FALSE(Commands(op::Read10).empty());
    // The contents are read before the source is changed below, since the disc must later be
    // compared with what was burned, not with the altered folder.
    const char *files[] = {"docs/notes.txt", "b.bin", ".hidden", "empty"};
    std::map<std::string, std::string> burned;
    for (const char *file : files)
        burned[file] = ReadAll(Dir / "src" / file);
    {
        // Opening for both reading and writing keeps the file from being truncated. One byte
        // inside the 70000 is overwritten and the size stays the same, so a verify that compared
        // names and sizes alone would still pass.
        std::fstream f(Dir / "src/docs/notes.txt", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(40000);
        f.put('\0');
    }
    // The disc has not changed since the verify that passed; an error now shows that the folder's
    // present contents are read again and compared. The reason in the brackets is left open.
    Click(Form->VerifyButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return MemoLines().last().startsWith("Verifying done with error ("); }, 60000))
        << MemoLines().join('|').toStdString();

    DiscBytes(); // the recorder has put everything into its file
    // Comparing inside EXPECT_TRUE keeps a failure from printing up to 70000 bytes of file
    // content; the file's name is enough.
    for (const char *file : files)
        EXPECT_TRUE(Extract(std::string("/") + file) == burned[file]) << file;
    std::string listing;
    // With -f isoinfo prints full paths, so a disc that held the folder itself would list
    // /src/docs/notes.txt where /docs/notes.txt is expected.
    ASSERT_TRUE(RunCommand("isoinfo -R -f -i " + Quote(DiscPath().string()), &listing));
    EXPECT_EQ(listing.find("/src"), std::string::npos) << "the folder itself is no entry\n"
                                                       << listing;
}

// With Import Session on, a folder's files join the disc's: here a DVD+RW, whose session grows
// in place, so that isoinfo reads both sets of files at sector 16.
TEST_F(WindowFiles, WithImportSessionAFolderIsAddedToTheDisc) {
    WriteSourceTree(Dir / "more", {{"added.txt", 300}});
    Attach("dvd+rw");
    Open();
    // The first burn is made before Import Session is checked, so it lays down a disc of its own
    // for the second one to add to.
    BurnFolder(Dir / "src");
    Form->ImportSessionCheckBox->setChecked(true);
    Form->ImageEdit->setText(Native(Dir / "more"));
    Click(Form->BurnButton);
    // The whole memo is compared, so this also shows that the second burn removed the lines of the
    // first.
    EXPECT_EQ(MemoLines().join('|').toStdString(),
              "Adding the files of folder more to the disc ...");
    ASSERT_TRUE(WaitForMemoLine("Write done.")) << MemoLines().join('|').toStdString();
    Click(Form->VerifyButton);
    ASSERT_TRUE(WaitForMemoLine("Verifying done, all files okay."));

    DiscBytes();
    // The added file proves the new session, the older one proves that growing the disc kept what
    // was there.
    EXPECT_EQ(Extract("/added.txt"), ReadAll(Dir / "more/added.txt"));
    EXPECT_EQ(Extract("/docs/notes.txt"), ReadAll(Dir / "src/docs/notes.txt"));
}

// One setting of the option controls and what the burned disc must show for it. Set runs on the
// open window just before the burn, with the test's directory for cases that need a file.
struct TOptionsCase {
    const char *Name;
    std::function<void(TImageForm &, const fs::path &dir)> Set;
    std::vector<std::string> Shown;    // in isoinfo -d's description of the disc
    std::vector<std::string> NotShown; // nor these
    const char *UdfLabel;              // nullptr: no UDF file system
};
// GoogleTest finds this overload by the argument's type and prints the case's name in its messages
// instead of the raw bytes of the struct.
inline void PrintTo(const TOptionsCase &c, std::ostream *os) { *os << c.Name; }

class FolderOptions : public WindowFiles, public ::testing::WithParamInterface<TOptionsCase> {};

TEST_P(FolderOptions, MakeTheDataDisc) {
    const TOptionsCase &c = GetParam();
    // The boot image lies beside src, not in it, so it does not become one of the folder's files.
    // Its 2048 bytes are a size the burn accepts; RefusalCases has one of 3000.
    WriteSourceTree(Dir / "boot", {{"boot.img", 2048}});
    Attach("dvd+rw");
    Open();
    // The controls exist only once Open() has made the window, and they must be set before
    // BurnFolder clicks Burn.
    c.Set(*Form, Dir);
    BurnFolder(Dir / "src");
    DiscBytes();
    const std::string info = DiscInfo();
    for (const std::string &line : c.Shown)
        EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
    for (const std::string &line : c.NotShown)
        EXPECT_EQ(info.find(line), std::string::npos) << line << "\n" << info;
    // Whatever the options, the files must stay readable by their Rock Ridge names, also with
    // Joliet switched off.
    EXPECT_TRUE(Extract("/docs/notes.txt") == ReadAll(Dir / "src/docs/notes.txt"));

    std::string udf, out;
    // Unlike isoinfo, udfinfo is optional: without it the test ends here as passed on the checks
    // above, rather than being skipped.
    if (!RunCommand("command -v udfinfo", &out))
        return;
    // Whether udfinfo succeeds is taken as whether the disc has a UDF file system. A nullptr label
    // therefore demands that it fails, so an unwanted bridge is caught too.
    const bool hasUdf = RunCommand("udfinfo " + Quote(DiscPath().string()) + " 2>/dev/null", &udf);
    EXPECT_EQ(hasUdf, c.UdfLabel != nullptr) << udf;
    if (c.UdfLabel) {
        EXPECT_NE(udf.find(std::string("label=") + c.UdfLabel), std::string::npos) << udf;
    }
}

// Setting the text from code does not make Qt report that editing has finished, so the edit's exit
// handler is called by hand, as leaving the field would do.
void SetVolumeId(TImageForm &f, const QString &id) {
    f.VolumeIDCheckBox->setChecked(true);
    f.VolumeIDEdit->setText(id);
    f.VolumeIDEditExit();
}

// Checks the box, fills the field and calls the exit handler, as SetVolumeId does. It has the
// signature of TOptionsCase::Set and so stands in the table as a case by itself.
void ChooseBootImage(TImageForm &f, const fs::path &dir) {
    f.BootImageCheckBox->setChecked(true);
    f.BootImageEdit->setText(Native(dir / "boot/boot.img"));
    f.BootImageEditExit();
}

// The two cases that clear a box first apply the option in full and then uncheck it, so text left
// behind in the edit must have no effect: the volume id is again the one of Defaults, and no El
// Torito record appears.
const TOptionsCase OptionsCases[] = {
    {"Defaults",
     [](TImageForm &, const fs::path &) {},
     {"Volume id: PLIVANTO", "Joliet with UCS level 3 found"},
     {"El Torito"},
     nullptr},
    {"VolumeIdAndUdfBridge",
     [](TImageForm &f, const fs::path &) {
         SetVolumeId(f, "HOLIDAY");
         f.UDFBridgeCheckBox->setChecked(true);
     },
     {"Volume id: HOLIDAY"},
     {},
     "HOLIDAY"},
    {"VolumeIdClearedWithItsBox",
     [](TImageForm &f, const fs::path &) {
         SetVolumeId(f, "HOLIDAY");
         f.VolumeIDCheckBox->setChecked(false);
     },
     {"Volume id: PLIVANTO"},
     {},
     nullptr},
    {"NoJoliet",
     [](TImageForm &f, const fs::path &) { f.JolietFSCheckBox->setChecked(false); },
     {"NO Joliet present"},
     {},
     nullptr},
    {"BootImage", ChooseBootImage, {"El Torito VD version 1 found"}, {}, nullptr},
    {"BootImageBoxCleared",
     [](TImageForm &f, const fs::path &dir) {
         ChooseBootImage(f, dir);
         f.BootImageCheckBox->setChecked(false);
     },
     {},
     {"El Torito"},
     nullptr},
};
INSTANTIATE_TEST_SUITE_P(Window, FolderOptions, ::testing::ValuesIn(OptionsCases), TCaseName());

// Set may change options, create files or both, and returns the path to burn, so each case builds
// its own obstacle after the window is open.
struct TRefusalCase {
    const char *Name;
    // Sets the window up; the text to put into the image field.
    std::function<QString(TImageForm &, const fs::path &dir)> Set;
    std::string Error; // what the memo's second line holds, with DIR for the test's directory
};
inline void PrintTo(const TRefusalCase &c, std::ostream *os) { *os << c.Name; }

class FolderRefusal : public WindowFiles, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(FolderRefusal, SaysWhyAndWritesNothing) {
    const TRefusalCase &c = GetParam();
    Attach("dvd+rw");
    Open();
    // The old text must be gone afterwards: the memo is required to hold exactly two lines, the
    // failure and its reason.
    Form->MessageMemo->setPlainText("from before");
    Form->ImageEdit->setText(c.Set(*Form, Dir));
    Click(Form->BurnButton);
    QTest::qWait(100); // no completion follows
    std::string error = c.Error;
    // The test's directory is known only at run time, so the table writes DIR for it. The first
    // occurrence alone is replaced, which suffices while a message names one path.
    if (size_t at = error.find("DIR"); at != std::string::npos)
        error.replace(at, 3, Dir.string());
    const QStringList lines = MemoLines();
    ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "Write data disc failed.");
    EXPECT_EQ(lines[1].toStdString(), "Error: " + error);
    // A refusal must leave the window as if no job had begun: no timer running, nothing to abort,
    // the controls usable and no WRITE sent to the drive.
    EXPECT_FALSE(Form->WriteTimer->isActive());
    EXPECT_FALSE(Form->AbortButton->isEnabled());
    EXPECT_TRUE(Form->BurnButton->isEnabled());
    EXPECT_TRUE(Form->ImageEdit->isEnabled());
    EXPECT_TRUE(Commands(op::Write10).empty());
}

const TRefusalCase RefusalCases[] = {
    {"AFifoInASubfolder",
     [](TImageForm &, const fs::path &dir) {
         // The fifo lies one level down, so the folder has to be walked to find it, and the
         // message must give its full path rather than the folder's.
         EXPECT_EQ(mkfifo((dir / "src/docs/pipe").c_str(), 0644), 0);
         return Native(dir / "src");
     },
     "DIR/src/docs/pipe: not a file, folder or symbolic link"},
    {"AMissingFolder", [](TImageForm &, const fs::path &dir) { return Native(dir / "gone") + "/"; },
     "DIR/gone/: No such file or directory"},
    {"AnEmptyFolder",
     [](TImageForm &, const fs::path &dir) {
         fs::create_directory(dir / "nothing");
         return Native(dir / "nothing");
     },
     "No files or folders to write."},
    {"ABootImageOfAnotherSize",
     [](TImageForm &f, const fs::path &dir) {
         // 3000 bytes is neither 2048 nor a floppy size. The refusal is looked for after the Burn
         // click, not when the field is left.
         WriteSourceTree(dir / "boot", {{"boot.img", 3000}});
         f.BootImageCheckBox->setChecked(true);
         f.BootImageEdit->setText(Native(dir / "boot/boot.img"));
         f.BootImageEditExit();
         return Native(dir / "src");
     },
     "A boot image is a file of 2048 bytes, or a floppy image of 1.2, 1.44 or 2.88 MB."},
    {"ATestWriteTheDiscCannotDo",
     [](TImageForm &f, const fs::path &dir) {
         // This case depends on the DVD+RW disc that the test attaches; the folder itself could be
         // burned.
         f.TestWriteCheckBox->setChecked(true);
         return Native(dir / "src");
     },
     "A DVD+RW disc has no test write: the drive would write for real."},
};
INSTANTIATE_TEST_SUITE_P(Window, FolderRefusal, ::testing::ValuesIn(RefusalCases), TCaseName());

// Drops reach the window as a drag over it would: entered, then dropped at the image field.
class WindowDrops : public WindowTest {
  protected:
    // Returns whether the window took the drop. A drag that is refused on entering gets no drop
    // event, as in a real drag. Both events hold just a pointer to the local mime data, which is
    // enough because sendEvent delivers them before it returns.
    bool Drop(const QList<QUrl> &urls) {
        QMimeData mime;
        mime.setUrls(urls);
        // The events go to the window, not to the field, so the field's centre is converted to the
        // window's coordinates.
        const QPoint at = Form->ImageEdit->mapTo(Form.get(), Form->ImageEdit->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form.get(), &drop);
        return drop.isAccepted();
    }
};

struct TDropCase {
    const char *Name;
    std::vector<std::string> Urls; // with DIR for the test's directory
    const char *Field;             // relative to the test's directory; nullptr: not taken
};
inline void PrintTo(const TDropCase &c, std::ostream *os) { *os << c.Name; }

class DroppedUrl : public WindowDrops, public ::testing::WithParamInterface<TDropCase> {};

TEST_P(DroppedUrl, FillsTheImageFieldWithItsPath) {
    const TDropCase &c = GetParam();
    // Both targets named in the table exist on disk, the folder and the image, so a refusal cannot
    // come from a missing file.
    WriteSourceTree(Dir / "src", {{"a.txt", 10}});
    MakeImage(4096);
    Attach("dvd+rw");
    Open();
    EXPECT_TRUE(Form->acceptDrops());
    EXPECT_FALSE(Form->ImageEdit->acceptDrops()) << "a drop on the field is the window's";
    // With text already in the field, a refused drop is seen to leave it alone and an accepted one
    // to replace it.
    Form->ImageEdit->setText("typed before");
    QList<QUrl> urls;
    for (std::string url : c.Urls) {
        if (size_t at = url.find("DIR"); at != std::string::npos)
            url.replace(at, 3, Dir.string());
        urls.append(QUrl(QString::fromStdString(url)));
    }
    EXPECT_EQ(Drop(urls), c.Field != nullptr);
    EXPECT_EQ(Form->ImageEdit->text(), c.Field ? Native(Dir / c.Field) : "typed before");
}

// A web address is passed over, not taken as a path: with a local URL behind it that one is used,
// and alone it makes the window refuse the drop.
const TDropCase DropCases[] = {
    {"AFolder", {"file://DIR/src"}, "src"},
    {"AnImage", {"file://DIR/image.iso"}, "image.iso"},
    {"TheFirstLocalOfSeveral", {"https://example.org/a.iso", "file://DIR/src"}, "src"},
    {"NothingLocal", {"https://example.org/a.iso"}, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Window, DroppedUrl, ::testing::ValuesIn(DropCases), TCaseName());

TEST_F(WindowDrops, AreNotTakenWhileABurnRuns) {
    WriteSourceTree(Dir / "src", {{"a.txt", 10}});
    // The slow recorder and the lowest speed keep the burn running while the drop is tried.
    Attach("cd-r", SlowCdRecorder());
    Open();
    ChooseSlowestCdSpeed(*Form);
    auto image = MakeImage(1200 * 1024);
    Burn(image);
    // Without this the refusal below would prove nothing, since the burn might not have locked the
    // field. The same kind of folder is accepted by an idle window in DroppedUrl.
    ASSERT_FALSE(Form->ImageEdit->isEnabled());
    EXPECT_FALSE(Drop({QUrl::fromLocalFile(Native(Dir / "src"))}));
    EXPECT_EQ(Form->ImageEdit->text(), Native(image));
    // Aborting ends the job before the test does, without sitting out the slow burn.
    Click(Form->AbortButton);
    ASSERT_TRUE(WaitForMemoLine("Write done with error (Aborted by user)."));
}

} // namespace
