// ImportSession through the component: a burned image read back into the tree, the refusal
// while a job uses the drive, and a verify after a disc whose records were hostile.
#include "burn_fixture.h"
#include "case_name.h"
#include "component/file_verify.h"
#include "fs/qrxTree.h"
#include "fs/tree_listing.h"
#include "iso_builder.h"
#include "iso_maker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace fs = std::filesystem;

namespace {

class ComponentImport : public BurnTest {
  protected:
    // A Joliet image of a few files, made by genisoimage; empty when it is not installed.
    fs::path MakePlainIso() {
        if (!HaveTool(TIsoTool::Genisoimage))
            return {};
        WriteSourceTree(Dir / "source", {{"Docs/Notes.txt", 1234}, {"a.txt", 3}});
        std::string error;
        EXPECT_TRUE(
            ::MakeIso(TIsoTool::Genisoimage, "-J", Dir / "source", Dir / "made.iso", &error))
            << error;
        return Dir / "made.iso";
    }

    // A CD-RW that holds the plain image, on a recorder that is never long not ready (so an
    // erase can be held at a fault). False when genisoimage is not installed.
    bool BurnPlainIsoToCdRw() {
        const fs::path iso = MakePlainIso();
        if (iso.empty())
            return false;
        vdrive::TOptions options = FastOptions();
        options.NotReadyMs = 0;
        Load("cd-rw", options);
        EXPECT_TRUE(Burn(iso));
        return true;
    }

    std::vector<std::u16string> Paths() const {
        std::vector<std::u16string> paths;
        const TImportedTree &tree = Burner->Context().Tree;
        for (const TListedEntry &e : ListBelow(tree, tree.Root))
            paths.push_back(e.Path);
        return paths;
    }
};

TEST_F(ComponentImport, ReadsABurnedImageBackIntoTheTree) {
    const fs::path iso = MakePlainIso();
    if (iso.empty())
        GTEST_SKIP() << "genisoimage is not installed";
    Load("dvd+rw");
    ASSERT_TRUE(Burn(iso));
    ASSERT_FALSE(WriteFailed);

    EXPECT_EQ(Burner->ImportSession(0, "\\Nowhere"), 1);
    EXPECT_EQ(Burner->GetImportOutcome(), TImportOutcome::Imported);
    EXPECT_EQ(Burner->GetState(), 0);
    EXPECT_EQ(Paths(),
              (std::vector<std::u16string>{u"\\Docs\\", u"\\Docs\\Notes.txt", u"\\a.txt"}));
}

// What a front end lists: entries below the directory it names, a directory's marked as one,
// and nothing (False) below a directory the tree does not hold.
TEST_F(ComponentImport, ListsTheImportedFilesBelowANamedDirectory) {
    const fs::path iso = MakePlainIso();
    if (iso.empty())
        GTEST_SKIP() << "genisoimage is not installed";
    Load("dvd+rw");
    ASSERT_TRUE(Burn(iso));
    ASSERT_EQ(Burner->ImportSession(0, "\\"), 1);

    struct {
        std::string Path;
        bool Found;
        std::vector<std::string> Listed; // "path size dir?"
    } cases[] = {
        {"\\", true, {"\\Docs\\ 0 d", "\\Docs\\Notes.txt 1234 f", "\\a.txt 3 f"}},
        {"\\Docs", true, {"\\Notes.txt 1234 f"}},
        {"\\Nowhere", false, {}},
    };
    for (const auto &c : cases) {
        std::vector<TListedFile> files{TListedFile{"stale", 1, false, 1}};
        EXPECT_EQ(Burner->GetImportedFiles(c.Path, &files), c.Found) << c.Path;
        std::vector<std::string> listed;
        for (const TListedFile &f : files) {
            listed.push_back(f.Path + " " + std::to_string(f.Size) + (f.Directory ? " d" : " f"));
            if (!f.Directory) {
                EXPECT_GE(f.StartSector, 16u) << f.Path;
            }
        }
        EXPECT_EQ(listed, c.Listed) << c.Path;
    }
}

// The erase is held at its first drive query until the test lets it go.
TEST_F(ComponentImport, RefusesWhileAJobUsesTheDriveAndChangesNothing) {
    if (!BurnPlainIsoToCdRw())
        GTEST_SKIP() << "genisoimage is not installed";
    Rec->InjectFault(NotReadyUntilCleared(op::ReadDiscInformation));
    ASSERT_TRUE(Burner->EraseDisc(true));
    ASSERT_TRUE(PollUntil([&] { return CountOf(op::ReadDiscInformation) > 0; }));
    const size_t commands = CountOf(op::Read10) + CountOf(op::ReadTrackInformation);

    EXPECT_EQ(Burner->ImportSession(1, "\\"), 0);
    EXPECT_EQ(Burner->GetImportOutcome(), TImportOutcome::RefusedJobBusy);
    EXPECT_EQ(Burner->GetState(), 2) << "the erase's state, untouched";
    EXPECT_EQ(Burner->Context().Tree.FileCount, 0);
    EXPECT_EQ(size_t(CountOf(op::Read10) + CountOf(op::ReadTrackInformation)), commands)
        << "the import sent nothing to the drive";

    Rec->ClearFaults();
    ASSERT_TRUE(WaitForEraseDone());
}

TEST_F(ComponentImport, VerifyRunsOverTheTreeAHostileDiscLeft) {
    TIsoBuilder b(64);
    b.Descriptor(16, 1, 40, 0xFFFFFFFF);
    b.Directory(40, 40,
                {DirRecord("LOOP", 40), DirRecord("FAR", 0xFFFFFF00, 0xFFFFFFFF),
                 FileRecord("FILE;1", 50, 9)},
                0xFFFFFFFF);
    b.Save(DiscPath());
    Load("dvd-rom");

    EXPECT_EQ(Burner->ImportSession(0, "\\"), 1);
    EXPECT_EQ(Paths(), (std::vector<std::u16string>{u"\\FAR\\", u"\\FILE;1"}));
    ASSERT_TRUE(Burner->VerifyDisc());
    ASSERT_TRUE(WaitForVerifyDone());
    EXPECT_FALSE(VerifyFailed);
    EXPECT_EQ(Burner->ImportSession(0, "\\"), 1);
    EXPECT_EQ(Burner->Context().Tree.FileCount, 2);
}

// A verify of the disc's files starts from an empty tree: what an earlier disc left is gone,
// and a session that gives nothing to read back is an error that says why.
struct TFileVerifyCase {
    const char *Name;
    uint8_t Session;
    std::function<void(const fs::path &disc)> Make;
    const char *Problem; // "" when the verify may start
};

void PrintTo(const TFileVerifyCase &c, std::ostream *os) { *os << c.Name; }

void SaveBuilt(const fs::path &disc, const std::function<void(TIsoBuilder &)> &build) {
    TIsoBuilder b(64);
    build(b);
    b.Save(disc);
}

void OneFileDisc(const fs::path &disc) {
    SaveBuilt(disc, [](TIsoBuilder &b) {
        b.Descriptor(16, 1, 40);
        b.Directory(40, 40, {FileRecord("FILE;1", 50, 9)});
    });
}

const TFileVerifyCase FileVerifyCases[] = {
    {"OneFile", 0, OneFileDisc, ""},
    {"SessionTheDiscLacks", 3, OneFileDisc, "Nothing to verify: the disc has no session 3"},
    {"NoFileSystem", 0, [](const fs::path &disc) { SaveBuilt(disc, [](TIsoBuilder &) {}); },
     "Nothing to verify: session 1 of the disc holds no ISO 9660 file system"},
    {"DirectoriesAlone", 0,
     [](const fs::path &disc) {
         SaveBuilt(disc, [](TIsoBuilder &b) {
             b.Descriptor(16, 1, 40);
             b.Directory(40, 40, {DirRecord("EMPTY", 41)});
             b.Directory(41, 40, {});
         });
     },
     "Nothing to verify: session 1 of the disc holds no files"},
    {"DirectoryPastTheEnd", 0,
     [](const fs::path &disc) {
         SaveBuilt(disc, [](TIsoBuilder &b) {
             b.Descriptor(16, 1, 40);
             b.Directory(40, 40,
                         {DirRecord("FAR", 0xFFFFFF00), DirRecord("NEXT", 64),
                          FileRecord("FILE;1", 50, 9)});
         });
     },
     "2 parts of the directory of session 1 could not be read, the first: \\FAR\\"},
    {"JolietRootPastTheEnd", 0,
     [](const fs::path &disc) {
         SaveBuilt(disc, [](TIsoBuilder &b) {
             b.Descriptor(16, 1, 40);
             b.Descriptor(17, 2, 5000);
             b.Directory(40, 40, {FileRecord("FILE;1", 50, 9)});
         });
     },
     "1 part of the directory of session 1 could not be read, the first: \\"},
};

class FileVerify : public ComponentImport, public ::testing::WithParamInterface<TFileVerifyCase> {};

TEST_P(FileVerify, StartsFromTheDiscsSessionAloneOrSaysWhyNot) {
    const TFileVerifyCase &c = GetParam();
    // An earlier disc, imported: a name the next one also has, at another sector.
    SaveBuilt(DiscPath(), [](TIsoBuilder &b) {
        b.Descriptor(16, 1, 40);
        b.Directory(40, 40, {FileRecord("FILE;1", 60, 9), FileRecord("OLD;1", 61, 9)});
    });
    Load("dvd-rom");
    Burner->ImportSession(0, "\\");
    ASSERT_EQ(Paths(), (std::vector<std::u16string>{u"\\FILE;1", u"\\OLD;1"}));
    Rec.reset();
    vdrive::Forget(Spec);
    // Rewritten in place: the component's open handle still holds the earlier recorder, and
    // Windows keeps the name of an open file that was removed from a new file until it closes.
    c.Make(DiscPath());
    std::string error;
    Rec = vdrive::Attach(Spec, &error, Options);
    ASSERT_TRUE(Rec) << error;
    // The handle the component keeps open leads to the recorder of the earlier disc.
    ASSERT_TRUE(Burner->SelectDevice(Burner->Device().SelectedIndex));

    std::string problem;
    EXPECT_EQ(PrepareFileVerify(*Burner, c.Session, &problem), *c.Problem == '\0');
    EXPECT_EQ(problem, c.Problem);
    const TImportedTree &tree = Burner->Context().Tree;
    for (int i = 0; i < tree.FileCount; ++i)
        EXPECT_NE(tree.FileTable[size_t(i)]->StartSector, 60u) << "the earlier disc's entry";
    const std::vector<std::u16string> paths = Paths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), u"\\OLD;1"), 0);
    if (*c.Problem != '\0')
        return;
    ASSERT_TRUE(Burner->VerifyDisc());
    ASSERT_TRUE(WaitForVerifyDone());
    EXPECT_FALSE(VerifyFailed);
}

INSTANTIATE_TEST_SUITE_P(Component, FileVerify, ::testing::ValuesIn(FileVerifyCases), TCaseName());

TEST_F(ComponentImport, FileVerifyIsRefusedWhileAJobRunsAndKeepsTheTree) {
    if (!BurnPlainIsoToCdRw())
        GTEST_SKIP() << "genisoimage is not installed";
    Burner->ImportSession(0, "\\");
    const int files = Burner->Context().Tree.FileCount;
    Rec->InjectFault(NotReadyUntilCleared(op::ReadDiscInformation));
    ASSERT_TRUE(Burner->EraseDisc(true));
    ASSERT_TRUE(PollUntil([&] { return CountOf(op::ReadDiscInformation) > 0; }));

    std::string problem;
    EXPECT_FALSE(PrepareFileVerify(*Burner, 0, &problem));
    EXPECT_EQ(problem, "The drive is busy with another job");
    EXPECT_EQ(Burner->Context().Tree.FileCount, files);

    Rec->ClearFaults();
    ASSERT_TRUE(WaitForEraseDone());
}
} // namespace
