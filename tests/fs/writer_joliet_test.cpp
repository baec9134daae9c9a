// The Joliet and ISO 9660:1999 hierarchies of the writer's images, read back by readers no
// one here wrote (isoinfo, xorriso; neither reads ISO 9660:1999, which our own records code
// decodes), and by our own session import.
#include "files.h"
#include "fs/iso9660_records.h"
#include "import_fixture.h"
#include "writer_fixture.h"

#include <algorithm>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::string Long64 = "A file name that runs on well past the sixty four units Joliet ";

// Names alike in their first 64 units (and the rest of the hard cases beside them).
const std::vector<TSourceFile> Alike = {{Long64 + "holds.txt", 10, 1600000000},
                                        {Long64 + "keeps.txt", 5000}};

TIsoOptions Trees(bool joliet, bool iso1999) {
    TIsoOptions options;
    options.Joliet = joliet;
    options.Iso1999 = iso1999;
    return options;
}

// The lines of a listing, sorted.
std::vector<std::string> SortedLines(const std::string &listing) {
    std::vector<std::string> lines;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// "lba , blocks , size" of each extent xorriso reports, without the path.
std::vector<std::string> Extents(const std::string &reportLba) {
    std::vector<std::string> extents;
    for (const std::string &line : SortedLines(reportLba))
        if (line.rfind("File data lba:", 0) == 0)
            extents.push_back(line.substr(0, line.find(" , '")));
    std::sort(extents.begin(), extents.end());
    return extents;
}

// The paths xorriso lists, with their sizes: "SIZE 'PATH'".
std::set<std::string> SizedPaths(const std::string &lsdl) {
    std::set<std::string> paths;
    for (const std::string &line : SortedLines(lsdl)) {
        const size_t quote = line.find(" '");
        if (quote == std::string::npos || line.find(" -> ") != std::string::npos)
            continue;
        std::istringstream fields(line);
        std::string mode, links, user, group, size;
        fields >> mode >> links >> user >> group >> size;
        paths.insert((mode[0] == 'd' ? "dir" : size) + line.substr(quote));
    }
    return paths;
}

// The paths but those of the root's entries named.
std::set<std::string> Without(std::set<std::string> paths, const std::vector<std::string> &names) {
    for (const std::string &name : names)
        std::erase_if(paths, [&](const std::string &p) {
            return p.find(" '/" + name + "'") != std::string::npos;
        });
    return paths;
}

std::string ReadTree(const TWriterJob &w, const std::string &how, const std::string &action) {
    return Shell("xorriso -read_fs " + how + " -indev '" + w.Image.string() + "' -find / -exec " +
                 action + " 2>/dev/null");
}

TEST_F(WriterTest, JolietLongNamesReadBackThroughIsoinfoAndXorriso) {
    WriteHardCases(W.Source, Alike);
    ASSERT_TRUE(W.PlanSource(Trees(true, false))) << W.Error;
    ASSERT_TRUE(W.Make()) << W.Error;

    // Names of up to 64 units and ";1", unique ignoring case; folders as deep as they are.
    const std::string cut = Long64.substr(0, 60);
    std::vector<std::string> expected = {"/" + cut + ".txt;1",
                                         "/" + cut.substr(0, 58) + "~1.txt;1",
                                         "/Docs",
                                         "/Docs/Notes.txt;1",
                                         "/Empty Folder",
                                         "/Gr\xf6\xdf"
                                         "e __.txt;1",
                                         "/README.TXT;1",
                                         "/empty.bin;1",
                                         "/readme~1.txt;1"};
    std::string deep;
    for (const std::string part : {"d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9", "d10"})
        expected.push_back(deep += "/" + part);
    expected.push_back(deep + "/deep.txt;1");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedLines(W.Isoinfo("-J -j iso8859-1 -f")), expected);
    EXPECT_NE(W.Isoinfo("-d -J").find("Joliet with UCS level 3 found"), std::string::npos);

    // The primary hierarchy and its Rock Ridge names stay as they were.
    const std::string plain = W.Isoinfo("-l");
    for (const char *id : {"]  README1.TXT;1 ", "]  RR_MOVED ", "]  LINK.;1 "})
        EXPECT_NE(plain.find(id), std::string::npos) << id << "\n" << plain;
    EXPECT_NE(W.Isoinfo("-l -R").find("]  " + Long64 + "keeps.txt "), std::string::npos);

    // xorriso reading Joliet sees the names, sizes and file sectors it sees through Rock Ridge,
    // but for the link, which Joliet cannot hold, the relocation folder, which it does not
    // need, and the names Joliet had to change.
    const std::set<std::string> joliet =
        Without(SizedPaths(ReadTree(W, "norock", "lsdl")),
                {cut + ".txt", cut.substr(0, 58) + "~1.txt", "readme~1.txt"});
    const std::set<std::string> rr =
        Without(SizedPaths(ReadTree(W, "any", "lsdl")),
                {Long64 + "holds.txt", Long64 + "keeps.txt", "readme.txt", "link", "rr_moved"});
    EXPECT_EQ(joliet, rr);
    EXPECT_TRUE(joliet.count("13 '/" + NonAscii + "'"));
    EXPECT_TRUE(joliet.count("7 '/" + DeepFile + "'"));
    EXPECT_EQ(Extents(ReadTree(W, "norock", "report_lba")),
              Extents(ReadTree(W, "any", "report_lba")));
}

const uint8_t *SectorOf(const std::string &image, uint32_t sector) {
    return reinterpret_cast<const uint8_t *>(image.data()) + uint64_t(sector) * 2048;
}

struct TWalkedRecord {
    uint32_t Extent = 0;
    uint32_t Size = 0;
    uint8_t Flags = 0;
};

// Every record below the directory by its path (the identifier's bytes as they stand), in
// disc order; the directories' own records too.
void Walk(const std::string &image, uint32_t extent, uint32_t length, const std::string &path,
          std::map<std::string, std::vector<TWalkedRecord>> &out) {
    for (uint32_t s = 0; s < (length + 2047) / 2048; ++s) {
        TDirectoryRecord r;
        for (size_t pos = 0; DecodeDirectoryRecord(SectorOf(image, extent + s), pos, &r);
             pos += r.Length) {
            const std::string id(reinterpret_cast<const char *>(r.Identifier), r.IdentifierLength);
            if (id == std::string(1, '\0') || id == "\1")
                continue;
            out[path + "/" + id].push_back({r.Extent, r.DataLength, r.Flags});
            if (r.Flags & RecordFlagDirectory)
                Walk(image, r.Extent, r.DataLength, path + "/" + id, out);
        }
    }
}

// The file extents xorriso reports through Rock Ridge: "'PATH' lba size" for each.
std::set<std::string> RockRidgeExtents(const TWriterJob &w) {
    std::set<std::string> extents;
    for (const std::string &line : SortedLines(ReadTree(w, "any", "report_lba"))) {
        if (line.rfind("File data lba:", 0) != 0)
            continue;
        std::istringstream fields(line.substr(14));
        std::string xt, comma, lba, blocks, size;
        fields >> xt >> comma >> lba >> comma >> blocks >> comma >> size;
        extents.insert(line.substr(line.find(" , '") + 3) + " " + lba + " " + size);
    }
    return extents;
}

TEST_F(WriterTest, BothHierarchiesFollowThePrimaryDescriptorInOrder) {
    WriteHardCases(W.Source, Alike);
    TIsoOptions options = Trees(true, true);
    options.VolumeId = u"Sommer 2026 \u00e4";
    ASSERT_TRUE(W.PlanSource(options)) << W.Error;
    ASSERT_TRUE(W.Make()) << W.Error;
    const std::string image = ReadAll(W.Image);

    TVolumeDescriptor d[4];
    for (uint32_t i = 0; i < 4; ++i)
        ASSERT_TRUE(DecodeVolumeDescriptor(SectorOf(image, 16 + i), &d[i])) << i;
    EXPECT_EQ(d[0].Type, PrimaryVolumeDescriptor);
    EXPECT_EQ(d[0].VolumeId, "SOMMER_2026__");
    EXPECT_EQ(d[1].Type, SupplementaryVolumeDescriptor);
    EXPECT_TRUE(d[1].Ucs2Names);
    EXPECT_EQ(d[1].Version, 1);
    EXPECT_EQ(d[1].VolumeId, std::string("\0S\0o\0m\0m\0e\0r\0 \0"
                                         "2\0"
                                         "0\0"
                                         "2\0"
                                         "6\0 \0\xe4",
                                         26));
    EXPECT_EQ(d[2].Type, SupplementaryVolumeDescriptor);
    EXPECT_FALSE(d[2].Ucs2Names);
    EXPECT_EQ(d[2].Version, 2);
    EXPECT_EQ(SectorOf(image, 18)[881], 2) << "the file structure version of ISO 9660:1999";
    EXPECT_EQ(d[2].VolumeId, "Sommer 2026 \xc3\xa4");
    EXPECT_EQ(d[3].Type, VolumeDescriptorTerminator);
    for (const TVolumeDescriptor &v : d)
        EXPECT_EQ(v.VolumeSpaceSize,
                  v.Type == VolumeDescriptorTerminator ? 0 : W.Layout.ImageSectors);
    // Joliet's empty text fields are UCS-2 spaces, not U+2020 (two bytes of 0x20).
    const uint8_t *svd = SectorOf(image, 17);
    for (size_t at : {8, 190, 318, 446, 574, 702, 739, 776})
        for (size_t i = 0; i < 32; ++i)
            ASSERT_EQ(svd[at + i], i % 2 ? ' ' : 0) << at << "+" << i;
    EXPECT_NE(W.Isoinfo("-d -J").find("Joliet with UCS level 3 found"), std::string::npos);

    // The ISO 9660:1999 hierarchy: the names' UTF-8 bytes without version, folders where they
    // are, each file at the extent Rock Ridge readers find it.
    std::map<std::string, std::vector<TWalkedRecord>> walked;
    Walk(image, d[2].RootExtent, d[2].RootLength, "", walked);
    std::set<std::string> extents;
    std::set<std::string> folders;
    for (const auto &[path, records] : walked) {
        ASSERT_EQ(records.size(), 1u) << path;
        if (records[0].Flags & RecordFlagDirectory)
            folders.insert(path);
        else
            extents.insert("'" + path + "' " + std::to_string(records[0].Extent) + " " +
                           std::to_string(records[0].Size));
    }
    EXPECT_EQ(extents, RockRidgeExtents(W));
    EXPECT_TRUE(folders.count("/d1/d2/d3/d4/d5/d6/d7/d8/d9/d10"));
    EXPECT_TRUE(folders.count("/Empty Folder"));
    EXPECT_FALSE(folders.count("/RR_MOVED"));

    // Its path tables list those folders, the root first.
    std::set<uint32_t> listed;
    const uint8_t *table = SectorOf(image, d[2].LPathTable);
    for (size_t at = 0; at < d[2].PathTableSize; at += 8 + table[at] + table[at] % 2)
        listed.insert(uint32_t(table[at + 2] | table[at + 3] << 8 | table[at + 4] << 16 |
                               uint32_t(table[at + 5]) << 24));
    std::set<uint32_t> dirs{d[2].RootExtent};
    for (const std::string &folder : folders)
        dirs.insert(walked.at(folder)[0].Extent);
    EXPECT_EQ(listed, dirs);
    EXPECT_EQ(uint32_t(table[2] | table[3] << 8 | table[4] << 16 | uint32_t(table[5]) << 24),
              d[2].RootExtent);
}

// Our own import reads the Joliet hierarchy when there is one (before an ISO 9660:1999 one):
// the long names, the sizes and sectors xorriso finds through Joliet.
class WriterJolietImport : public ImportTest {
  protected:
    // The import's lines as xorriso's report of the Joliet hierarchy gives them.
    std::vector<std::string> Expected(const TWriterJob &w) { return Listed(w, "norock"); }

    // "size<TAB>sector" of each file with data, sorted.
    static std::vector<std::string> Data(const std::vector<std::string> &lines) {
        std::vector<std::string> data;
        for (const std::string &line : lines)
            if (line.back() != '-' && line.find("\t0\t0") == std::string::npos)
                data.push_back(line.substr(line.find('\t') + 1));
        std::sort(data.begin(), data.end());
        return data;
    }

    std::vector<std::string> Listed(const TWriterJob &w, const std::string &how) {
        std::vector<std::string> lines;
        for (const std::string &line : SortedLines(ReadTree(w, how, "lsdl"))) {
            const size_t quote = line.find(" '/");
            if (line[0] == 'd' && line.substr(quote) != " '/'")
                lines.push_back(ImportPath(line.substr(quote + 1)) + "\\\t0\t-");
        }
        for (const std::string &line : SortedLines(ReadTree(w, how, "report_lba"))) {
            if (line.rfind("File data lba:", 0) != 0)
                continue;
            std::istringstream fields(line.substr(14));
            std::string xt, comma, lba, blocks, size;
            fields >> xt >> comma >> lba >> comma >> blocks >> comma >> size;
            lines.push_back(ImportPath(line.substr(line.find(" , '") + 3)) + "\t" + size + "\t" +
                            lba);
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // "'/a/b'" as the import lists it: backslashes, '?' for each character not ASCII.
    static std::string ImportPath(const std::string &quoted) {
        std::string path;
        for (char c : quoted.substr(1, quoted.size() - 2))
            if ((c & 0xC0) != 0x80)
                path += c == '/' ? '\\' : (c & 0x80) ? '?' : c;
        return path;
    }
};

TEST_F(WriterJolietImport, TheImportListsTheJolietNamesSizesAndSectors) {
    if (!HaveIsoinfo())
        GTEST_SKIP() << "isoinfo and xorriso are not installed (tools/install-deps.sh)";
    for (const bool iso1999 : {false, true}) {
        TWriterJob w(Dir / (iso1999 ? "both" : "joliet"));
        WriteHardCases(w.Source, Alike);
        ASSERT_TRUE(w.PlanSource(Trees(true, iso1999))) << w.Error;
        ASSERT_TRUE(w.Make()) << w.Error;
        ResetTree(Tree);
        Serve(w.Image);
        EXPECT_EQ(Import(), 1);
        EXPECT_EQ(Outcome, TImportOutcome::Imported);
        std::vector<std::string> lines = Lines();
        std::sort(lines.begin(), lines.end());
        const std::vector<std::string> expected = Expected(w);
        EXPECT_EQ(lines, expected) << iso1999;
        EXPECT_EQ(Data(lines), Data(Listed(w, "any"))) << "the primary hierarchy's file extents";
        const std::string cut = "\\" + Long64.substr(0, 60) + ".txt\t10\t";
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string &line) {
            return line.rfind(cut, 0) == 0;
        })) << cut;
        EXPECT_TRUE(Passed.Paths.empty());
        EXPECT_TRUE(TreeIsConsistent(Tree));
    }
}

#ifndef _WIN32
// The image's descriptors, path tables and directories, and a hole of the files' size.
bool WriteMetadata(const TIsoLayout &layout, const fs::path &image, std::string *error) {
    TIsoGenerator generator(layout);
    std::vector<char> metadata(size_t(layout.MetadataSectors) * 2048);
    if (generator.ReadSectors(0, metadata.data(), layout.MetadataSectors, error) !=
        layout.MetadataSectors)
        return false;
    std::ofstream(image, std::ios::binary).write(metadata.data(), std::streamsize(metadata.size()));
    fs::resize_file(image, generator.SectorCount() * 2048);
    return true;
}

// A file of 4 GiB and one byte, sparse, with an image of its metadata alone: two records in
// each hierarchy, at the primary one's extents.
TEST_F(WriterTest, AFileOf4GiBAndOneByteTakesTwoExtentsInEveryHierarchy) {
    const uint64_t size = BigFileSize;
    WriteBigFile(W.Source);
    ASSERT_TRUE(W.PlanSource(Trees(true, true))) << W.Error;
    ASSERT_TRUE(WriteMetadata(W.Layout, W.Image, &W.Error)) << W.Error;

    std::string image(W.Layout.MetadataSectors * 2048, '\0');
    std::ifstream(W.Image, std::ios::binary).read(image.data(), std::streamsize(image.size()));
    TVolumeDescriptor evd;
    ASSERT_TRUE(DecodeVolumeDescriptor(SectorOf(image, 18), &evd));
    ASSERT_EQ(evd.Version, 2);
    std::map<std::string, std::vector<TWalkedRecord>> walked;
    Walk(image, evd.RootExtent, evd.RootLength, "", walked);
    const std::vector<TWalkedRecord> &big = walked["/big.bin"];
    ASSERT_EQ(big.size(), 2u);
    EXPECT_EQ(big[0].Size, 0xFFFFF800u);
    EXPECT_EQ(big[0].Flags, RecordFlagMultiExtent);
    EXPECT_EQ(big[1].Extent, big[0].Extent + 2097151);
    EXPECT_EQ(big[1].Size, 2049u);
    EXPECT_EQ(big[1].Flags, 0);

    // xorriso finds the same two extents through Rock Ridge and through Joliet.
    const std::string rr = ReadTree(W, "any", "report_lba");
    std::ostringstream first;
    first << "File data lba:  0 , " << std::setw(8) << big[0].Extent << " ,  2097151 , " << size
          << " , '/big.bin'";
    EXPECT_NE(rr.find(first.str()), std::string::npos) << first.str() << "\n" << rr;
    EXPECT_EQ(Extents(ReadTree(W, "norock", "report_lba")), Extents(rr));
}
#endif

} // namespace
