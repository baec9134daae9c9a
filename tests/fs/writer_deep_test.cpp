// Folders deeper than ISO 9660's eight levels, relocated with Rock Ridge: every reader no one
// here wrote finds them where they were, and a session grown in place relocates them too.
#include "writer_fixture.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace {

const std::string DeepData = "d1/d2/d3/d4/d5/d6/d7/d8/d9/deep.txt";

std::set<std::string> Lines(const std::string &text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.insert(line);
    return lines;
}

bool Have(const std::string &command) {
    std::string out;
    return RunCommand(command, &out);
}

// The files a reader lists, as paths from the root without a leading slash, and the deep
// file's bytes as it extracts them. The relocation directory's own entries are left out:
// pycdlib and isoinfo show them beside the folders in place, as on genisoimage's images.
struct TReading {
    std::set<std::string> Files;
    std::string Deep;
};

TReading Bsdtar(const std::filesystem::path &image) {
    const std::string img = "'" + image.string() + "'";
    TReading r;
    for (const std::string &line : Lines(Shell("bsdtar -tvf " + img)))
        if (line[0] == '-')
            r.Files.insert(line.substr(line.rfind(' ') + 1)); // no name here has a space
    r.Deep = Shell("bsdtar -xOf " + img + " " + DeepData);
    return r;
}

// Walks by Rock Ridge paths, following the child links.
constexpr char PycdlibWalk[] = R"(
import io, sys, pycdlib
iso = pycdlib.PyCdlib(); iso.open(sys.argv[1])
def walk(path):
    for c in iso.list_children(rr_path=path):
        if c.is_dot() or c.is_dotdot(): continue
        full = path.rstrip('/') + '/' + c.rock_ridge.name().decode()
        if c.is_dir() or c.rock_ridge.child_link_record_exists():
            if full != '/rr_moved': walk(full)
        else: print(full[1:])
walk('/')
out = io.BytesIO(); iso.get_file_from_iso_fp(out, rr_path='/' + sys.argv[2])
sys.stderr.write(out.getvalue().decode())
)";

TReading Pycdlib(const std::filesystem::path &image) {
    const std::filesystem::path script = image.parent_path() / "walk.py";
    std::ofstream(script) << PycdlibWalk;
    const std::string run =
        "/usr/bin/python3 '" + script.string() + "' '" + image.string() + "' " + DeepData;
    return {Lines(Shell(run)), Shell("(" + run + " 2>&1 >/dev/null)")};
}

TReading Xorriso(const std::filesystem::path &image) {
    const std::string dev = "xorriso -indev '" + image.string() + "' ";
    TReading r;
    for (std::string line : Lines(Shell(dev + "-find / -type f 2>/dev/null")))
        r.Files.insert(line.substr(2, line.size() - 3)); // '/path'
    r.Deep = Shell(dev + "-osirrox on -extract /" + DeepData + " '" + image.string() +
                   ".deep' 2>/dev/null; cat '" + image.string() + ".deep'");
    return r;
}

TReading SevenZip(const std::filesystem::path &image) {
    const std::string img = "'" + image.string() + "'";
    TReading r;
    std::istringstream in(Shell("7zz l -slt -ba " + img));
    std::string path;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Path = ", 0) == 0)
            path = line.substr(7);
        if (line == "Folder = -")
            r.Files.insert(path);
    }
    r.Deep = Shell("7zz e -so " + img + " " + DeepData);
    return r;
}

class WriterDeep : public WriterTest {
  protected:
    void WriteDeepTree() {
        WriteSourceTree(W.Source, {{"top.txt", 3}, {"A/a.txt", 5}});
        std::filesystem::create_directories(W.Source / "d1/d2/d3/d4/d5/d6/d7/d8/d9");
        std::ofstream(W.Source / DeepData) << "deep data\n";
    }
};

TEST_F(WriterDeep, EveryReaderListsTheRelocatedFoldersInPlace) {
    WriteDeepTree();
    TIsoOptions options;
    options.Joliet = true;
    ASSERT_TRUE(W.PlanSource(options)) << W.Error;
    ASSERT_TRUE(W.Make()) << W.Error;
    const std::set<std::string> expected{"top.txt", "A/a.txt", DeepData};

    struct {
        const char *Name, *Needs;
        TReading (*Read)(const std::filesystem::path &);
    } readers[] = {
        {"bsdtar", "command -v bsdtar", Bsdtar},
        {"pycdlib", "/usr/bin/python3 -c 'import pycdlib'", Pycdlib},
        {"xorriso", "command -v xorriso", Xorriso},
        {"7zz", "command -v 7zz", SevenZip},
    };
    for (const auto &reader : readers) {
        if (!Have(reader.Needs)) {
            ADD_FAILURE() << reader.Name << " is not installed (tools/install-deps.sh)";
            continue;
        }
        const TReading r = reader.Read(W.Image);
        EXPECT_EQ(r.Files, expected) << reader.Name;
        EXPECT_EQ(r.Deep, "deep data\n") << reader.Name;
    }

    // The relocation directory goes by the Rock Ridge name the readers know it by, and counts
    // the folder it holds among its links (".", its entry in the root, d8's "..").
    const std::string rr = W.Isoinfo("-R -l");
    const size_t moved = rr.find("Directory listing of /rr_moved/\n");
    ASSERT_NE(moved, std::string::npos) << rr;
    std::istringstream dot(rr.substr(rr.find('\n', moved) + 1));
    std::string mode;
    int links = 0;
    dot >> mode >> links;
    EXPECT_EQ(links, 3) << rr;
}

// A grown session's head goes over the disc's own, so the layout checks it against the data
// the disc keeps: the relocation directory's entry, which stands for no file of the tree, is
// no such data. Both the new tree and the one already on the disc may be the deep one.
TEST_F(WriterDeep, AGrownSessionRelocatesDeepFolders) {
    WriteDeepTree();
    for (const bool deepOnDisc : {false, true}) {
        SCOPED_TRACE(deepOnDisc ? "deep folder on the disc" : "deep folder added");
        ASSERT_TRUE(W.Plan({"top.txt", "A", "d1"})) << W.Error;
        uint32_t sector = 40;
        const auto onDisc = [&](auto &self, TFsNode &node) -> void {
            node.OnDisc = node.Kind == TFsKind::File;
            node.DiscSector = node.OnDisc ? sector++ : 0;
            for (auto &child : node.Children)
                self(self, *child);
        };
        for (auto &child : W.Root.Children)
            if ((child->Name == u"d1") == deepOnDisc)
                onDisc(onDisc, *child);
        TIsoOptions options;
        options.Now = WriterClock;
        options.GrowInPlace = true;
        options.StartSector = GrowthStart(64, false);
        ASSERT_TRUE(PlanIsoLayout(W.Root, options, &W.Layout, &W.Error)) << W.Error;
        EXPECT_TRUE(std::any_of(W.Layout.Dirs.begin(), W.Layout.Dirs.end(), [](const TIsoDir &d) {
            return !d.Node;
        })) << "a relocation directory";
    }
}

} // namespace
