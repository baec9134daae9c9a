// Small trees written to images, each read back by readers no one here wrote: bsdtar and
// xorriso (Rock Ridge), pycdlib (Rock Ridge, Joliet and UDF), isoinfo -J (Joliet) and 7-Zip's
// UDF reader. Every name, link target and byte they show is compared with the source.
#include "case_name.h"
#include "files.h"
#include "writer_fixture.h"

#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// What a path holds: 'f' a file of these bytes, 'd' a folder, 'l' a link to this target.
struct TItem {
    // The listing from pycdlib also uses 'v', for a volume identifier.
    char Type = 'f';
    // Empty for a folder, so that two folders compare equal.
    std::string Payload;
    bool operator==(const TItem &) const = default;
};
// googletest finds this by argument-dependent lookup, so it has to stay in TItem's namespace.
// PrintToString escapes bytes that can't be printed, which keeps failures readable for binary
// data.
void PrintTo(const TItem &item, std::ostream *out) {
    *out << item.Type << " " << ::testing::PrintToString(item.Payload);
}
// Paths relative to the tree's top, parts joined by '/', as bytes.
using TListing = std::map<std::string, TItem>;

TItem File(std::string bytes) { return {'f', std::move(bytes)}; }
TItem Link(std::string target) { return {'l', std::move(target)}; }
TItem Folder() { return {'d', {}}; }

struct TReadersCase {
    const char *Name; // the case's name in the test's

    // The renaming maps below are keyed by the full source path with the source's own folder
    // names, while their values are one new part, not a path.
    TListing Source; // the folders on the way are made
    // The last part of a source path (or of the folder it names) where a hierarchy shows
    // another; Joliet shows no links.
    std::map<std::string, std::string> Joliet;
    // A name missing here is expected unchanged, as in Joliet's map; links are expected in this
    // hierarchy.
    std::map<std::string, std::string> Udf;
    // Left empty, it switches off the checks of the volume's name.
    std::u16string VolumeId;
    std::string JolietVolumeId; // its first 16 characters, in UTF-8
};

// The lister prints names and data as hex so that spaces, line ends and bytes that aren't UTF-8
// survive the split into words. An empty string gives an empty result.
std::string Unhex(const std::string &hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Every path with the folders it lies in.
TListing WithFolders(const TListing &listing) {
    // Folders are added to a copy, as the loop still walks the original. "a/b/c.txt" adds "a" and
    // "a/b"; the search stops at the last slash, so the item itself is left as it is.
    TListing out = listing;
    for (const auto &[path, item] : listing)
        for (size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1))
            out[path.substr(0, slash)] = Folder();
    return out;
}

// The listing a hierarchy shows: each part renamed where the map says so.
TListing Renamed(const TListing &source, const std::map<std::string, std::string> &names,
                 bool links) {
    TListing out;
    // Working on the list with its folders means that a renamed folder shows up under its new
    // name, and that a folder stays even if the links in it are left out.
    for (const auto &[path, item] : WithFolders(source)) {
        if (item.Type == 'l' && !links)
            continue;
        // `from` grows by the source's parts and is the key to look up; `to` grows by the shown
        // ones. With "d" mapped to "D1" and "d/x" to "y", the path "d/x" ends as "D1/y".
        std::string from, to;
        std::istringstream parts(path);
        for (std::string part; std::getline(parts, part, '/');) {
            from += (from.empty() ? "" : "/") + part;
            const auto renamed = names.find(from);
            to += (to.empty() ? "" : "/") + (renamed == names.end() ? part : renamed->second);
        }
        out[to] = item;
    }
    return out;
}

void WriteTree(const fs::path &top, const TListing &listing) {
    // The map's order puts a folder before what lies in it, and create_directories accepts one
    // that exists already.
    for (const auto &[path, item] : WithFolders(listing)) {
        const fs::path at = top / fs::path(path);
        if (item.Type == 'd') {
            fs::create_directories(at);
            continue;
        }
        fs::create_directories(at.parent_path());
        // The target is written as text and need not exist, which the dangling link relies on. The
        // stream for a file is a temporary, closed at the end of its statement, so the bytes are
        // written out before the image is planned.
        if (item.Type == 'l')
            fs::create_symlink(fs::path(item.Payload), at);
        else
            std::ofstream(at, std::ios::binary) << item.Payload;
    }
}

// The tree below `top` as a reader extracted it.
TListing ReadTree(const fs::path &top) {
    TListing out;
    // The iterator does not follow links to folders by default, so nothing is listed twice through
    // a link.
    for (const auto &e : fs::recursive_directory_iterator(top)) {
        // lexically_relative works on the text of the path alone; fs::relative would resolve a
        // link and give its target's path.
        const std::string path = e.path().lexically_relative(top).generic_string();
        // Links have to be asked for first: is_directory follows them, so a link to a folder would
        // be taken for the folder, and a dangling one would end up being read as a file.
        if (e.is_symlink())
            out[path] = Link(fs::read_symlink(e.path()).string());
        else if (e.is_directory())
            out[path] = Folder();
        else {
            const std::vector<uint8_t> bytes = ReadBytes(e.path());
            out[path] = File(std::string(bytes.begin(), bytes.end()));
        }
    }
    return out;
}

// A UTF-8 name in Latin-1, as isoinfo -j iso8859-1 prints it.
std::string Latin1(const std::string &utf8) {
    // `raw` is there because NameFromBytes wants it; its content is not used. Units from U+0100 up
    // become '?', so names that differ just in those would fall together.
    std::string raw, out;
    for (char16_t unit : NameFromBytes(utf8, &raw))
        out += unit < 0x100 ? char(unit) : '?';
    return out;
}

// pycdlib's view of the three hierarchies: "KIND HEXPATH TYPE HEXPAYLOAD" a line, the data read
// from the extents pycdlib gives.
constexpr const char *PycdlibLister = R"(import sys, pycdlib
image = sys.argv[1]
iso = pycdlib.PyCdlib()
iso.open(image)
raw = open(image, 'rb')
def data(sector, size):
    raw.seek(sector * 2048)
    return raw.read(size)
def show(kind, path, kind_of, payload):
    print(kind, path.hex(), kind_of, payload.hex())
def records(kind, record, path):
    for child in record.children:
        if child is None or child.is_dot() or child.is_dotdot():
            continue
        if kind == 'rr':
            rr = child.rock_ridge
            if rr.relocated_record():
                continue
            if rr.child_link_record_exists():
                child = rr.cl_to_moved_dr
            name = rr.name()
        else:
            name = child.file_identifier().decode('utf-16_be', 'surrogatepass').split(';')[0]
            name = name.encode('utf-8', 'surrogatepass')
        full = path + b'/' + name if path else name
        if kind == 'rr' and child.rock_ridge.is_symlink():
            show(kind, full, 'l', child.rock_ridge.symlink_path())
        elif child.is_dir():
            show(kind, full, 'd', b'')
            records(kind, child, full)
        else:
            show(kind, full, 'f', data(child.extent_location(), child.get_data_length()))
start = iso.udf_main_descs.partitions[0].part_start_location if iso.has_udf() else 0
def components(link):
    parts, at = [], 0
    while at + 4 <= len(link):
        kind, size = link[at], link[at + 1]
        name = link[at + 4:at + 4 + size]
        if kind == 2:
            parts = [b'']
        elif kind in (3, 4):
            parts.append(b'..' if kind == 3 else b'.')
        elif kind == 5:
            text = name[1:].decode('latin-1' if name[0] == 8 else 'utf-16_be', 'surrogatepass')
            parts.append(text.encode('utf-8', 'surrogatepass'))
        at += 4 + size
    return b'/'.join(parts) if parts != [b''] else b'/'
def entries(entry, path):
    for fid in entry.fi_descs:
        if fid.is_parent():
            continue
        name = fid.fi.decode(fid.encoding, 'surrogatepass').encode('utf-8', 'surrogatepass')
        full = path + b'/' + name if path else name
        child = fid.file_entry
        if child.is_dir():
            show('udf', full, 'd', b'')
            entries(child, full)
            continue
        content = b''.join(data(start + ad.log_block_num, ad.extent_length)
                           for ad in child.alloc_descs)
        if child.is_symlink():
            show('udf', full, 'l', components(content))
        else:
            show('udf', full, 'f', content)
records('rr', iso.get_record(iso_path='/'), b'')
if iso.has_joliet():
    records('joliet', iso.get_record(joliet_path='/'), b'')
if iso.has_udf():
    entries(iso.get_record(udf_path='/'), b'')
    ident = iso.udf_main_descs.logical_volumes[0].logical_vol_ident
    ident = ident[1:ident[-1]].decode('latin-1' if ident[0] == 8 else 'utf-16_be')
    show('volume', b'udf', 'v', ident.encode('utf-8'))
if iso.has_joliet():
    ident = iso.joliet_vd.volume_identifier.decode('utf-16_be').rstrip(' ')
    show('volume', b'joliet', 'v', ident.encode('utf-8'))
)";

std::string PythonWithPycdlib() {
    std::string out;
    // The system's Python is tried first, then the one on the PATH, which may have other packages.
    // The import itself is the test, so an interpreter without pycdlib is passed over.
    for (const char *python : {"/usr/bin/python3", "python3"})
        if (RunCommand(std::string(python) + " -c 'import pycdlib'", &out))
            return python;
    // An empty result tells SetUp that no interpreter will do.
    return {};
}

// Single quotes keep the shell from reading spaces and backslashes in a name; the text itself must
// hold no single quote.
std::string Quote(const std::string &text) { return "'" + text + "'"; }

// Runs one image past the whole set of readers for each case; the helpers turn what a reader gives
// into a TListing, so that the test just compares maps.
class WriterReaders : public ::testing::TestWithParam<TReadersCase> {
  protected:
    void SetUp() override {
        // Missing tools are collected before the test is skipped, so one run names them together.
        // A skip in SetUp keeps the test's body from running.
        std::string out, missing;
        for (const char *tool : {"bsdtar", "xorriso", "isoinfo", "7zz"})
            if (!RunCommand(std::string("command -v ") + tool, &out))
                missing += std::string(" ") + tool;
        Python = PythonWithPycdlib();
        if (Python.empty())
            missing += " pycdlib";
        if (!missing.empty())
            GTEST_SKIP() << "missing:" << missing << " (tools/install-deps.sh)";
    }

    // The reader's command run, what it extracted into a new folder listed.
    TListing Extracted(const std::string &name, const std::string &command) {
        // Each reader gets a folder of its own, so one reader's files can't stand in for what
        // another failed to extract.
        const fs::path into = W.Image.parent_path() / name;
        fs::create_directories(into);
        std::string out;
        // The folder goes at the end of the command, so the command has to end with the option
        // that takes it. For 7-Zip a space after -o would part the option from its value.
        const bool glued = command.ends_with("-o"); // 7-Zip's -oFOLDER
        // EXPECT and not ASSERT, since ASSERT returns without a value and this function has one to
        // return. On failure the listing is still compared and shows what is missing.
        EXPECT_TRUE(RunCommand(command + (glued ? "" : " ") + Quote(into.string()) + " 2>&1", &out))
            << command << "\n"
            << out;
        return ReadTree(into);
    }

    // Listings by hierarchy: "rr", "joliet" and "udf", and under "volume" the identifiers with
    // "joliet" and "udf" as their paths. Python has to be set by SetUp first.
    std::map<std::string, TListing> Pycdlib() {
        const fs::path script = W.Image.parent_path() / "list.py";
        std::ofstream(script) << PycdlibLister;
        std::string out;
        EXPECT_TRUE(RunCommand(
            Python + " " + Quote(script.string()) + " " + Quote(W.Image.string()) + " 2>&1", &out))
            << out;
        std::map<std::string, TListing> seen;
        std::istringstream lines(out);
        // Three words are there on each line, but the fourth is empty for a folder or an empty
        // file.
        for (std::string kind, path, type, payload; lines >> kind >> path >> type;) {
            payload.clear();
            // Reading the payload with >> straight away would skip the line's end and take the
            // next line's kind for it. So the one space is taken by hand, and a word is read only
            // if the line goes on.
            if (lines.peek() == ' ')
                lines.get();
            if (lines.peek() != '\n')
                lines >> payload;
            // Bytes again from here on, so the paths compare directly with those of the source.
            seen[kind][Unhex(path)] = {type[0], Unhex(payload)};
        }
        return seen;
    }

    // isoinfo -J: the Joliet paths it lists and the bytes of each file it extracts.
    TListing IsoinfoJoliet(const TListing &want) {
        // isoinfo extracts one file per call, so the names come from one listing and the bytes
        // from a further call for each file.
        const std::string image = Quote(W.Image.string());
        const std::string listed = Shell("isoinfo -J -j iso8859-1 -f -i " + image);
        TListing seen;
        std::istringstream lines(listed);
        for (std::string line; std::getline(lines, line);) {
            // Drops the slash in front and the version: in "/readme.txt;1" the last ';' is at 11,
            // so 10 characters from 1 on are kept. A folder has no ';' and keeps the rest of the
            // line.
            const std::string path = line.substr(
                1, line.rfind(';') == std::string::npos ? std::string::npos : line.rfind(';') - 1);
            // Each path counts as a folder until the loop below reads it as a file. A file that
            // isn't expected stays one and makes the comparison fail.
            seen[path] = Folder();
        }
        // `want` tells which paths are files, but one that isoinfo did not list is not added, so a
        // missing name still shows as a difference.
        for (const auto &[path, item] : want) {
            const std::string latin = Latin1(path);
            if (item.Type == 'f' && seen.count(latin))
                seen[latin] = File(Shell("isoinfo -J -j iso8859-1 -x " + Quote("/" + latin + ";1") +
                                         " -i " + image));
        }
        return seen;
    }

    TWriterJob W{MakeTestDir("readers")};
    // The interpreter that can import pycdlib, found in SetUp.
    std::string Python;
};

TEST_P(WriterReaders, EveryReaderShowsTheSourceNamesAndBytes) {
    const TReadersCase &c = GetParam();
    // The source has to be complete before it is planned, and the plan has to stand before the
    // image is made; the ASSERTs end the test there, as the readers would have no image to read.
    WriteTree(W.Source, c.Source);
    TIsoOptions options;
    options.Joliet = true;
    options.Udf = true;
    options.VolumeId = c.VolumeId;
    ASSERT_TRUE(W.PlanSource(options)) << W.Error;
    ASSERT_TRUE(W.Make()) << W.Error;

    // Rock Ridge is expected to keep names, links and bytes as they are, so it needs no renaming
    // map. Joliet's listing goes without links, UDF's with them.
    const TListing rockRidge = WithFolders(c.Source);
    const TListing joliet = Renamed(c.Source, c.Joliet, false);
    const TListing udf = Renamed(c.Source, c.Udf, true);
    const std::string image = Quote(W.Image.string());
    // The command ends in -C because Extracted adds the folder after it.
    EXPECT_EQ(Extracted("bsdtar", "bsdtar -xf " + image + " -C"), rockRidge) << "bsdtar";
    EXPECT_EQ(Extracted("xorriso", "xorriso -osirrox on -indev " + image + " -extract /"),
              rockRidge)
        << "xorriso";
    // A hierarchy that pycdlib did not show gives an empty listing through [], which then differs
    // from the expected one.
    std::map<std::string, TListing> pycdlib = Pycdlib();
    EXPECT_EQ(pycdlib["rr"], rockRidge) << "pycdlib, Rock Ridge";
    EXPECT_EQ(pycdlib["joliet"], joliet) << "pycdlib, Joliet";
    EXPECT_EQ(pycdlib["udf"], udf) << "pycdlib, UDF";
    // The expected names go through the same Latin-1 form as isoinfo's output, or a name like
    // "caf\xc3\xa9.txt" would differ in its bytes alone.
    TListing jolietLatin1;
    for (const auto &[path, item] : joliet)
        jolietLatin1[Latin1(path)] = item;
    EXPECT_EQ(IsoinfoJoliet(joliet), jolietLatin1) << "isoinfo -J";
    // 7-Zip's UDF reader takes files and folders only: a link's file entry makes it refuse
    // the whole volume, and 7-Zip falls back to Joliet without -t.
    if (std::none_of(udf.begin(), udf.end(), [](const auto &e) { return e.second.Type == 'l'; }))
        EXPECT_EQ(Extracted("7zz", "7zz x -y -tudf " + image + " -o"), udf) << "7-Zip, UDF";
    else
        EXPECT_EQ(Extracted("7zz", "7zz x -y " + image + " -o"), joliet) << "7-Zip, Joliet";

    // One label, two lengths: Joliet's descriptor shows the first 16 characters, UDF's the whole
    // label.
    if (!c.VolumeId.empty()) {
        EXPECT_EQ(pycdlib["volume"]["joliet"].Payload, c.JolietVolumeId) << "pycdlib, Joliet";
        EXPECT_EQ(pycdlib["volume"]["udf"].Payload, NameText(c.VolumeId)) << "pycdlib, UDF";
        std::string udfinfo;
        // udfinfo is an extra that SetUp does not ask for: where it can't run, the check is passed
        // over. The UTF-8 locale is set so that the label is printed in the encoding NameText
        // gives.
        if (RunCommand("LC_ALL=C.UTF-8 udfinfo " + image, &udfinfo)) {
            EXPECT_NE(udfinfo.find("label=" + NameText(c.VolumeId)), std::string::npos) << udfinfo;
        }
    }
}

// In the twins case "readme" gives way to "README" and skips "readme~1", which is another file's
// own name, so Joliet shows "readme~2"; UDF tells case apart and needs no map. In the last case
// the byte E9 alone is shown as the same letter that C3 A9 spells, so one of the two names gets
// "~1" in Joliet and UDF, while Rock Ridge keeps the bytes. A renamed folder needs one entry, and
// the files in it follow.
const TReadersCase ReadersCases[] = {
    {"CaseAndSuffixTwins",
     {{"readme", File("1")},
      {"README", File("22")},
      {"readme~1", File("333")},
      {"x.txt", File("4")},
      {"X.TXT", File("55")},
      {"x~1.txt", File("666")},
      {"Docs/notes.txt", File("7")},
      {"docs", File("8")}},
     {{"readme", "readme~2"}, {"x.txt", "x~2.txt"}, {"docs", "docs~1"}},
     {},
     {},
     {}},
    {"Emoji",
     {{"\xf0\x9f\x98\x80.txt", File("smile")},
      {"\xf0\x9f\x98\x81.txt", File("grin")},
      {"_.txt", File("underscore")},
      {"\xf0\x9f\x93\x81/inner \xf0\x9f\x98\x80", File("inner")}},
     {{"\xf0\x9f\x98\x80.txt", "_~1.txt"},
      {"\xf0\x9f\x98\x81.txt", "_~2.txt"},
      {"\xf0\x9f\x93\x81", "_"},
      {"\xf0\x9f\x93\x81/inner \xf0\x9f\x98\x80", "inner _"}},
     {},
     {},
     {}},
    {"SymbolicLinks",
     {{"a.txt", File("a")},
      {"dir/b.txt", File("b")},
      {"relative", Link("dir/b.txt")},
      {"absolute", Link("/etc/hostname")},
      {"dir/up", Link("../a.txt")},
      {"dot", Link("./a.txt")},
      {"dangling", Link("no/such/file")}},
     {},
     {},
     {},
     {}},
    {"VolumeNameBeyondAscii",
     {{"f\xc3\xbcr dich.txt", File("1")}},
     {},
     {},
     u"Fotos \u00dcn\u00ef 2024 \u65e5\u672c",
     "Fotos \xc3\x9cn\xc3\xaf 2024 \xe6\x97\xa5"},
    {"BackslashAndNamesNotUtf8",
     {{"back\\slash.txt", File("1")},
      {"caf\xe9.txt", File("latin-1")},
      {"caf\xc3\xa9.txt", File("utf-8")},
      {"d\xe9j\xe0/inner.txt", File("3")}},
     {{"back\\slash.txt", "back_slash.txt"},
      {"caf\xe9.txt", "caf\xc3\xa9~1.txt"},
      {"d\xe9j\xe0", "d\xc3\xa9j\xc3\xa0"}},
     {{"caf\xe9.txt", "caf\xc3\xa9~1.txt"}, {"d\xe9j\xe0", "d\xc3\xa9j\xc3\xa0"}},
     {},
     {}},
};

// Makes one test of each case. googletest wants the names to be unique and without spaces or
// punctuation, which a new case has to respect.
INSTANTIATE_TEST_SUITE_P(Trees, WriterReaders, ::testing::ValuesIn(ReadersCases), TCaseName());

} // namespace
