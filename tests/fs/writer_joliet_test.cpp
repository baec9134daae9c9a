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

const std::string DeepFile = "d1/d2/d3/d4/d5/d6/d7/d8/d9/d10/deep.txt";
const std::string Long64 = "A file name that runs on well past the sixty four units Joliet ";
const std::string NonAscii = "Gr\xc3\xb6\xc3\x9f"
                             "e \xe6\x97\xa5\xe6\x9c\xac.txt";

// Names alike in their first 64 units, differing only in case, not ASCII; an empty file and
// folder, a symbolic link, and a folder ten levels down.
void WriteHardCases(const fs::path &source) {
    WriteSourceTree(source, {{Long64 + "holds.txt", 10, 1600000000},
                             {Long64 + "keeps.txt", 5000},
                             {"readme.txt", 11},
                             {"README.TXT", 12},
                             {NonAscii, 13},
                             {"Docs/Notes.txt", 1234},
                             {"empty.bin", 0},
                             {DeepFile, 7}});
    fs::create_directories(source / "Empty Folder");
#ifndef _WIN32
    fs::create_symlink("Docs/Notes.txt", source / "link");
#endif
}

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
    WriteHardCases(W.Source);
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
                                         "/README~1.TXT;1",
                                         "/empty.bin;1",
                                         "/readme.txt;1"};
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
                {cut + ".txt", cut.substr(0, 58) + "~1.txt", "README~1.TXT"});
    const std::set<std::string> rr =
        Without(SizedPaths(ReadTree(W, "any", "lsdl")),
                {Long64 + "holds.txt", Long64 + "keeps.txt", "README.TXT", "link", "RR_MOVED"});
    EXPECT_EQ(joliet, rr);
    EXPECT_TRUE(joliet.count("13 '/" + NonAscii + "'"));
    EXPECT_TRUE(joliet.count("7 '/" + DeepFile + "'"));
    EXPECT_EQ(Extents(ReadTree(W, "norock", "report_lba")),
              Extents(ReadTree(W, "any", "report_lba")));
}

} // namespace
