// Images of the file-system writer read back by readers no one here wrote (isoinfo, xorriso)
// and by our own session import: names, sizes, sectors, links and relocated deep folders.
#include "files.h"
#include "fs/iso9660_records.h"
#include "import_fixture.h"
#include "writer_fixture.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Names that collide in ISO form (and the rest of the hard cases beside them).
const std::vector<TSourceFile> Alike = {{"Long File Name A.txt", 10, 1600000000},
                                        {"Long File Name B.txt", 5000, 1600000000},
                                        {"A Very Long File Name Beyond Thirty Chars One.txt", 3},
                                        {"A Very Long File Name Beyond Thirty Chars Two.txt", 4}};

// Lines of a listing that contain the text.
bool Lists(const std::string &listing, const std::string &text) {
    return listing.find(text) != std::string::npos;
}

// "Directory listing of /X/" sections of `isoinfo -l`: the names in each.
std::map<std::string, std::vector<std::string>> IsoinfoNames(const std::string &listing) {
    std::map<std::string, std::vector<std::string>> names;
    std::istringstream in(listing);
    std::string line, dir;
    while (std::getline(in, line)) {
        if (line.rfind("Directory listing of ", 0) == 0) {
            dir = line.substr(21);
        } else if (line.size() > 60 && line.find("]  ") != std::string::npos) {
            std::string name = line.substr(line.find("]  ") + 3);
            name.erase(name.find_last_not_of(' ') + 1);
            if (name != "." && name != "..")
                names[dir].push_back(name);
        }
    }
    return names;
}

TEST_F(WriterTest, HardCasesReadBackThroughIsoinfoAndXorriso) {
    WriteHardCases(W.Source, Alike);
    ASSERT_TRUE(W.PlanSource()) << W.Error;
    ASSERT_TRUE(W.Make()) << W.Error;

    // Plain ISO 9660: unique d-character names of level 3 in every directory.
    const auto plain = IsoinfoNames(W.Isoinfo("-l"));
    ASSERT_TRUE(plain.count("/"));
    for (const auto &[dir, names] : plain) {
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << dir;
        for (const std::string &name : names) {
            EXPECT_LE(name.size(), 32u) << name;
            EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.;"),
                      std::string::npos)
                << name;
        }
    }
    EXPECT_EQ(plain.at("/").size(), 13u) << "12 names and RR_MOVED";

    // Rock Ridge: the names as given, the deep folder where it was (isoinfo does not follow
    // the relocation, but shows the folder's stand-in as a folder), the link.
    const std::string rr = W.Isoinfo("-l -R");
    for (const char *name :
         {"Long File Name A.txt", "Long File Name B.txt", "readme.txt", "README.TXT",
          "A Very Long File Name Beyond Thirty Chars One.txt", "empty.bin", "Empty Folder",
          "Gr\xc3\xb6\xc3\x9f"
          "e \xe6\x97\xa5\xe6\x9c\xac.txt"})
        EXPECT_TRUE(Lists(rr, std::string("]  ") + name + " ")) << name << "\n" << rr;
    EXPECT_TRUE(Lists(rr, "Directory listing of /d1/d2/d3/d4/d5/d6/d7/")) << rr;
    EXPECT_TRUE(Lists(rr, "lrwxrwxrwx")) << rr;

    // xorriso follows the relocation and the link.
    const std::string lsdl = W.Xorriso("lsdl");
    EXPECT_TRUE(Lists(lsdl, "           7 ")) << lsdl;
    EXPECT_TRUE(Lists(lsdl, "'/" + DeepFile + "'")) << lsdl;
    EXPECT_TRUE(Lists(lsdl, "'/link' -> 'Docs/Notes.txt'")) << lsdl;
    EXPECT_TRUE(Lists(lsdl, "10 Sep 13  2020 '/Long File Name A.txt'")) << lsdl;
    EXPECT_TRUE(Lists(lsdl, "drwxr-xr-x")) << lsdl;
    EXPECT_FALSE(Lists(lsdl, "'/rr_moved/d8")) << "xorriso shows the folder where it was";

    // Every file's data where the layout put it, as xorriso reports it.
    const std::string lba = W.Xorriso("report_lba");
    for (const TFileRun &run : W.Layout.Files) {
        std::ostringstream line;
        line << run.First << " , " << std::setw(8) << run.Sectors << " , " << std::setw(8)
             << run.Node->Size << " , ";
        EXPECT_TRUE(Lists(lba, line.str())) << line.str() << "\n" << lba;
    }
    EXPECT_EQ(W.Layout.Files.size(), 9u) << "every file with data";
}

TEST_F(WriterTest, FileDataReadsBackByteForByte) {
    WriteHardCases(W.Source, Alike);
    ASSERT_TRUE(W.PlanSource()) << W.Error;
    ASSERT_TRUE(W.Make()) << W.Error;
    const fs::path out = W.Image.parent_path() / "extracted";
    Shell("xorriso -osirrox on -indev '" + W.Image.string() + "' -extract / '" + out.string() +
          "' 2>/dev/null");
    for (const char *file : {"Long File Name B.txt", "Docs/Notes.txt", "empty.bin"})
        EXPECT_EQ(ReadAll(out / file), ReadAll(W.Source / file)) << file;
    EXPECT_EQ(ReadAll(out / DeepFile), ReadAll(W.Source / DeepFile));
}

TEST_F(WriterTest, ASessionStartingLaterAddressesTheDisc) {
    WriteSourceTree(W.Source, {{"Docs/Notes.txt", 1234}, {"a.txt", 5}});
    TIsoOptions options;
    options.StartSector = 5000;
    options.VolumeId = u"Backup 2026";
    ASSERT_TRUE(W.PlanSource(options)) << W.Error;
    ASSERT_TRUE(W.Make()) << W.Error;

    const std::string image = ReadAll(W.Image);
    TVolumeDescriptor pvd;
    ASSERT_TRUE(
        DecodeVolumeDescriptor(reinterpret_cast<const uint8_t *>(image.data()) + 16 * 2048, &pvd));
    EXPECT_EQ(pvd.Type, PrimaryVolumeDescriptor);
    EXPECT_EQ(pvd.VolumeId, "BACKUP_2026");
    EXPECT_EQ(pvd.VolumeSpaceSize, 5000 + W.Layout.ImageSectors);
    EXPECT_EQ(pvd.LPathTable, 5000 + W.Layout.LPathTable);
    EXPECT_EQ(pvd.RootExtent, W.Layout.Dirs[0].Extent);
    EXPECT_GE(pvd.RootExtent, 5000u + 18);
    EXPECT_LT(pvd.RootExtent, pvd.VolumeSpaceSize);

    const std::string listing = W.Isoinfo("-N 5000 -l -R");
    EXPECT_TRUE(Lists(listing, "1234 Nov 14 2023") || Lists(listing, "1234 ")) << listing;
    EXPECT_TRUE(Lists(listing, "Notes.txt")) << listing;
    EXPECT_TRUE(Lists(W.Isoinfo("-N 5000 -d"), "Volume id: BACKUP_2026"));
}

TEST_F(WriterTest, TheSameInputAndClockGiveTheSameImage) {
    WriteHardCases(W.Source, Alike);
    ASSERT_TRUE(W.PlanSource()) << W.Error;
    ASSERT_TRUE(W.Make()) << W.Error;
    const std::string first = ReadAll(W.Image);
    ASSERT_TRUE(W.PlanSource()) << W.Error;
    ASSERT_TRUE(W.Make()) << W.Error;
    EXPECT_TRUE(first == ReadAll(W.Image));
    EXPECT_TRUE(Lists(W.Isoinfo("-d"), "Volume id: PLIVANTO"));
    EXPECT_EQ(first.substr(16 * 2048 + 813, 17), std::string("2023111422132000\0", 17))
        << "the volume's creation date is the caller's clock, in UTC";
}

TEST_F(WriterTest, DestinationsPlaceEntriesWhereTheUserSays) {
    WriteSourceTree(W.Source, {{"Docs/Notes.txt", 1234}, {"a.txt", 5}});
    ASSERT_TRUE(W.Plan({"Docs", "Archive/2026/Old Docs=Docs", "renamed.txt=a.txt"})) << W.Error;
    ASSERT_TRUE(W.Make()) << W.Error;
    const std::string lsdl = W.Xorriso("lsdl");
    for (const char *path : {"'/Docs/Notes.txt'", "'/Archive/2026/Old Docs/Notes.txt'",
                             "'/renamed.txt'", "'/Archive/2026'"})
        EXPECT_TRUE(Lists(lsdl, path)) << path << "\n" << lsdl;
    EXPECT_FALSE(Lists(lsdl, "'/a.txt'"));
}

#ifndef _WIN32
// Names of 255 bytes and long link targets do not fit in a record: their Rock Ridge entries
// continue in the directory's continuation area.
TEST_F(WriterTest, LongNamesAndTargetsContinueOutsideTheRecord) {
    std::string longName;
    for (int i = 0; i < 125; ++i)
        longName += "\xc3\xa9"; // é
    longName += "12345";        // 255 bytes
    WriteSourceTree(W.Source, {{"Folder/" + longName, 20}});
    for (int i = 0; i < 30; ++i)
        WriteSourceTree(W.Source, {{"Folder/" + std::string(200, 'a') + std::to_string(i), i}});
    std::string target;
    for (int i = 0; i < 20; ++i)
        target += "../some/rather/long/part/" + std::to_string(i) + "/";
    fs::create_symlink(target + "end", W.Source / "Folder" / "far link");
    ASSERT_TRUE(W.Plan({"Folder"})) << W.Error;
    ASSERT_GT(W.Layout.Dirs.at(1).ContinuationSectors, 1u) << "several sectors of them";
    ASSERT_TRUE(W.Make()) << W.Error;
    const std::string lsdl = W.Xorriso("lsdl");
    EXPECT_TRUE(Lists(lsdl, "'/Folder/" + longName + "'")) << lsdl;
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(Lists(lsdl, "'/Folder/" + std::string(200, 'a') + std::to_string(i) + "'"))
            << i;
    EXPECT_TRUE(Lists(lsdl, "'/Folder/far link' -> '" + target + "end'")) << lsdl;
    EXPECT_TRUE(Lists(W.Isoinfo("-l -R"), "]  " + longName + " "));
}
#endif

// An entry of an earlier session keeps its sectors, takes no space and is never read; the
// new session's addresses count from its start sector.
TEST_F(WriterTest, EntriesAlreadyOnTheDiscKeepTheirSectors) {
    WriteSourceTree(W.Source, {{"new.txt", 3000}});
    ASSERT_TRUE(W.Plan({"new.txt"})) << W.Error;
    auto old = std::make_unique<TFsNode>();
    old->Name = u"old.bin";
    old->Size = 5000;
    old->Mode = 0644;
    old->Modified = WriterClock;
    old->OnDisc = true;
    old->DiscSector = 100;
    W.Root.Children.push_back(std::move(old));
    TIsoOptions options;
    options.StartSector = 400;
    options.Now = WriterClock;
    ASSERT_TRUE(PlanIsoLayout(W.Root, options, &W.Layout, &W.Error)) << W.Error;
    ASSERT_EQ(W.Layout.Files.size(), 1u) << "only the new file has data in the image";
    ASSERT_TRUE(W.Make()) << W.Error;
    const std::string listing = W.Isoinfo("-N 400 -l -R");
    EXPECT_TRUE(Lists(listing, "5000 Nov 14 2023 [    100 00]  old.bin")) << listing;
    EXPECT_TRUE(
        Lists(listing, "[    " + std::to_string(400 + W.Layout.Files[0].First) + " 00]  new.txt"))
        << listing;
}

// Our own import reads the writer's primary hierarchy: the same names, sizes and sectors.
class WriterImport : public ImportTest {
  protected:
    // The import's lines as the layout predicts them: depth first in record order.
    void Expect(const TIsoLayout &layout, int dir, const std::string &path,
                std::vector<std::string> &lines) {
        for (const TIsoEntry &e : layout.Dirs[size_t(dir)].Entries) {
            if (e.Dir >= 0) {
                lines.push_back(path + e.Id + "\\\t0\t-");
                Expect(layout, e.Dir, path + e.Id + "\\", lines);
            } else {
                lines.push_back(path + e.Id + "\t" + std::to_string(e.Size) + "\t" +
                                std::to_string(e.Size ? e.Extent : 0));
            }
        }
    }
};

TEST_F(WriterImport, TheImportListsTheLaidOutNamesSizesAndSectors) {
    TWriterJob w(Dir);
    WriteHardCases(w.Source, Alike);
    ASSERT_TRUE(w.PlanSource()) << w.Error;
    ASSERT_TRUE(w.Make()) << w.Error;
    Serve(w.Image);
    EXPECT_EQ(Import(), 1);
    EXPECT_EQ(Outcome, TImportOutcome::Imported);
    std::vector<std::string> expected;
    Expect(w.Layout, 0, "\\", expected);
    EXPECT_EQ(Lines(), expected);
    EXPECT_TRUE(Passed.Paths.empty());
    EXPECT_TRUE(TreeIsConsistent(Tree));
}

} // namespace
