// An earlier session read as the writer's input of an append, from hand-made discs: Rock Ridge
// names, modes, links, times, continuation areas and relocated folders as the session records
// them, names of discs without Rock Ridge as they stand, and hostile entries that must end the
// walk's work on that entry, be named as passed over, and never hang or crash.
#include "fs/qrxISO9660.h"
#include "import_fixture.h"
#include "iso_builder.h"

#include <chrono>
#include <functional>
#include <sstream>

namespace {

// Directories take sectors 40 to 43, continuation areas 45 to 47 and file data 50 on. A disc has
// 64 sectors, so the extents 5000 and 9000 below lie past its end.
constexpr uint32_t Root = 40;
constexpr uint32_t Discs = 64;

// ISO 9660 stores the number little-endian, then big-endian: 0x01020304 becomes 04 03 02 01 01 02
// 03 04.
std::string Both32(uint32_t v) {
    std::string s(8, '\0');
    for (int i = 0; i < 4; ++i)
        s[size_t(i)] = s[size_t(7 - i)] = char(v >> (8 * i));
    return s;
}

// The length byte counts the four header bytes too, so a body may have at most 251 bytes.
std::string Entry(const char *tag, const std::string &body) {
    return std::string(tag, 2) + char(4 + body.size()) + '\1' + body;
}
// The explicit 3 keeps the last byte, a skip count of zero, which a plain C string would lose.
std::string SP() { return Entry("SP", std::string("\xBE\xEF\0", 3)); }
std::string PX(uint32_t mode) {
    return Entry("PX", Both32(mode) + Both32(1) + Both32(0) + Both32(0));
}
// Flag 1 says the name goes on in the next NM; flag 2 stands for the current directory.
std::string NM(const std::string &name, uint8_t flags = 0) {
    return Entry("NM", char(flags) + name);
}
// Components as flags, length and bytes.
std::string Component(uint8_t flags, const std::string &text = {}) {
    // Flag 1 continues the text in the next component; 2, 4 and 8 stand for ".", ".." and the root
    // and carry no text.
    return std::string(1, char(flags)) + char(text.size()) + text;
}
std::string SL(const std::string &components, uint8_t flags = 0) {
    return Entry("SL", char(flags) + components);
}
std::string CE(uint32_t sector, uint32_t offset, uint32_t length) {
    return Entry("CE", Both32(sector) + Both32(offset) + Both32(length));
}
// CL stands in the record left at a relocated folder's old place and gives the sector where the
// folder now lies; RE marks its record at the new place.
std::string CL(uint32_t sector) { return Entry("CL", Both32(sector)); }
std::string RE() { return Entry("RE", ""); }
std::string ER() {
    const std::string id = "RRIP_1991A";
    return Entry("ER", std::string{char(id.size()), 0, 0, 1} + id);
}
// TF with the modification time alone, in the 17-byte form.
std::string TFLong(const std::string &digits) {
    // 0x82 joins the long form (0x80) and the modification time (0x02). The caller gives 16
    // digits, down to hundredths; the zero added here is the offset from UTC.
    return Entry("TF", std::string(1, char(0x82)) + digits + '\0');
}

TRawRecord With(TRawRecord r, const std::string &systemUse) {
    r.SystemUse = systemUse;
    return r;
}

// A primary descriptor whose root's "." record announces Rock Ridge.
void RockRidgeRoot(TIsoBuilder &b, const std::vector<TRawRecord> &records) {
    b.Descriptor(16, 1, Root);
    b.Directory(Root, Root, records, 2048, SP() + PX(040755));
}

std::string Octal(uint32_t mode) {
    std::ostringstream out;
    out << std::oct << mode;
    return out.str();
}

// "/path kind mode", files with "size@sector", links with "-> target", folders ending in "/".
void List(const TFsNode &dir, const std::string &path, std::vector<std::string> *lines) {
    // Depth first, in the order of Children, which the cases compare exactly. The root itself gets
    // no line.
    for (const auto &child : dir.Children) {
        const std::string here = path + "/" + NameText(child->Name);
        switch (child->Kind) {
        case TFsKind::Directory:
            lines->push_back(here + "/ " + Octal(child->Mode));
            List(*child, here, lines);
            break;
        case TFsKind::Symlink:
            lines->push_back(here + " " + Octal(child->Mode) + " -> " + child->LinkTarget);
            break;
        case TFsKind::File:
            lines->push_back(here + " " + Octal(child->Mode) + " " + std::to_string(child->Size) +
                             "@" + std::to_string(child->DiscSector));
            break;
        }
    }
}

struct TNodesCase {
    const char *Name;
    std::function<void(TIsoBuilder &)> Build;
    std::vector<std::string> Expected;
    std::vector<std::string> PassedOver;
};

void PrintTo(const TNodesCase &c, std::ostream *os) { *os << c.Name; }

const TNodesCase NodesCases[] = {
    {"NamesModesLinksAndCaseTwins",
     [](TIsoBuilder &b) {
         // Two names that differ only in case both stay. "ab" with flag 1 and "cd" join to "abcd",
         // and without PX a file gets mode 444. In LINK the root component gives the leading
         // slash, "bi" with flag 1 joins "n", and the empty component leaves the double slash:
         // /usr/bin//x. In UP the first SL has flag 1, so ".." and "." go on with "f" from the
         // second.
         RockRidgeRoot(
             b, {With(FileRecord("CASE.;1", 50, 5), PX(0100604) + NM("Case")),
                 With(FileRecord("CASE000.;1", 51, 3), PX(0100750) + NM("case")),
                 With(FileRecord("AB.;1", 52, 1), NM("ab", 1) + NM("cd")),
                 With(DirRecord("DOCS", Root + 1), PX(040750) + NM("docs")),
                 With(FileRecord("LINK.;1", 0, 0),
                      PX(0120777) + NM("link") +
                          SL(Component(8) + Component(0, "usr") + Component(1, "bi") +
                             Component(0, "n") + Component(0) + Component(0, "x"))),
                 With(FileRecord("UP.;1", 0, 0),
                      NM("up") + SL(Component(4) + Component(2), 1) + SL(Component(0, "f")))});
         b.Directory(Root + 1, Root, {With(FileRecord("N.TXT;1", 53, 2049), NM("notes.txt"))});
     },
     {"/Case 604 5@50", "/case 750 3@51", "/abcd 444 1@52", "/docs/ 750",
      "/docs/notes.txt 444 2049@53", "/link 777 -> /usr/bin//x", "/up 777 -> .././f"},
     {}},
    {"EntriesInContinuationAreas",
     [](TIsoBuilder &b) {
         // A name of 200 + 55 = 255 characters over two chained areas: the record's CE leads to
         // sector 45, and the CE there to sector 46.
         const std::string first = NM(std::string(200, 'x'), 1) + CE(46, 8, 64);
         // Genisoimage puts ER into the continuation area of the root's "." record.
         b.Descriptor(16, 1, Root);
         b.Directory(
             Root, Root,
             {With(FileRecord("LONG.;1", 50, 7), PX(0100640) + CE(45, 100, uint32_t(first.size()))),
              With(FileRecord("OTHER.;1", 51, 1), CE(45, 1000, 10))},
             2048, SP() + CE(47, 0, uint32_t(ER().size())));
         b.Put(45, 100, first);
         b.Put(45, 1000, NM("other"));
         // The NM takes 4 + 1 + 55 = 60 bytes and ST 4, which fills the 64 bytes the CE gave. The
         // last NM lies behind both the terminator and that length, so it must not reach the name.
         b.Put(46, 8, NM(std::string(55, 'y')) + Entry("ST", "") + NM("ignored"));
         b.Put(47, 0, ER());
     },
     {"/" + std::string(200, 'x') + std::string(55, 'y') + " 640 7@50", "/other 444 1@51"},
     {}},
    {"RelocatedFolderBackInPlace",
     [](TIsoBuilder &b) {
         // The folder in sector 42 is recorded under RR_MOVED with RE and has that folder as its
         // parent. It must show up just once, under /a, and RR_MOVED not at all.
         RockRidgeRoot(b, {With(DirRecord("RR_MOVED", Root + 3), NM("rr_moved")),
                           With(DirRecord("A", Root + 1), NM("a"))});
         // A file record of no length, yet CL makes it a folder; its name and mode 700 come from
         // this record.
         b.Directory(Root + 1, Root,
                     {With(FileRecord("DEEP", 0, 0), NM("Deep") + PX(040700) + CL(Root + 2))});
         b.Directory(Root + 2, Root + 3, {With(FileRecord("LEAF.;1", 50, 4), NM("leaf"))});
         b.Directory(Root + 3, Root, {With(DirRecord("DEEP", Root + 2), NM("Deep") + RE())});
     },
     {"/a/ 555", "/a/Deep/ 700", "/a/Deep/leaf 444 4@50"},
     {}},
    {"HostileEntries",
     [](TIsoBuilder &b) {
         // LOOP's area points at itself, FAR's lies off the disc, and OUT's ends at 2000 + 100,
         // past the 2048 bytes of a sector. OPEN promises more name and has none. BROKEN's NM
         // claims 200 bytes, more than the record holds, so the PX behind it is not read either:
         // the file stays, under its ISO name and with mode 444.
         RockRidgeRoot(
             b, {With(FileRecord("LOOP.;1", 50, 1), CE(45, 0, 28)),
                 With(FileRecord("FAR.;1", 51, 1), CE(5000, 0, 10)),
                 With(FileRecord("OUT.;1", 52, 1), CE(46, 2000, 100)),
                 With(FileRecord("OPEN.;1", 53, 1), NM("open", 1)),
                 With(FileRecord("BROKEN.TXT;1", 54, 1), std::string("NM\xC8\1xx") + PX(0100600)),
                 With(FileRecord("SLASH.;1", 55, 1), NM("a/b")),
                 With(FileRecord("DOT.;1", 56, 1), NM("", 2)),
                 With(FileRecord("FIFO.;1", 0, 0), NM("fifo") + PX(0010644)),
                 With(FileRecord("ZIPPED.;1", 57, 1),
                      NM("zipped") + Entry("ZF", std::string(12, '\0'))),
                 With(DirRecord("A", Root + 1), NM("a"))});
         b.Put(45, 0, CE(45, 0, 28));
         // UP leads back to the root, a cycle if followed, and PAST off the disc. Both are named
         // as folders, while their parent stays.
         b.Directory(
             Root + 1, Root,
             {With(FileRecord("UP", 0, 0), CL(Root)), With(FileRecord("PAST", 0, 0), CL(9000))});
     },
     {"/BROKEN.TXT 444 1@54", "/a/ 555"},
     {"\\LOOP.;1", "\\FAR.;1", "\\OUT.;1", "\\open", "\\a/b", "\\?", "\\fifo", "\\zipped",
      "\\a\\UP\\", "\\a\\PAST\\"}},
    {"RelocatedFolderThatNothingLeadsTo",
     [](TIsoBuilder &b) {
         // RE hides the folder here and no CL brings it back, so it has to be reported or its file
         // would vanish unnoticed.
         RockRidgeRoot(b, {With(DirRecord("RR_MOVED", Root + 1), NM("rr_moved"))});
         b.Directory(Root + 1, Root, {With(DirRecord("LOST", Root + 2), NM("lost") + RE())});
         b.Directory(Root + 2, Root + 1, {FileRecord("F.;1", 50, 1)});
     },
     {},
     {"\\rr_moved\\lost\\"}},
    {"IsoNamesWithoutTheirVersion",
     [](TIsoBuilder &b) {
         b.Descriptor(16, 1, Root);
         // No SP here, so ISO names count: "README.;1" loses its version and the dot left at its
         // end.
         b.Directory(Root, Root,
                     {FileRecord("README.;1", 50, 1), FileRecord("A.TXT;1", 51, 2),
                      FileRecord("NOVERSION", 52, 3), DirRecord("DOCS", Root + 1)});
         b.Directory(Root + 1, Root, {});
     },
     {"/README 444 1@50", "/A.TXT 444 2@51", "/NOVERSION 444 3@52", "/DOCS/ 555"},
     {}},
    {"JolietNamesThatDifferInCase",
     [](TIsoBuilder &b) {
         // The primary tree holds the altered names CASE and CASE000; the expected names show that
         // Joliet's tree is the one read.
         b.Descriptor(16, 1, Root + 1);
         b.Directory(Root + 1, Root + 1,
                     {FileRecord("CASE.;1", 50, 1), FileRecord("CASE000.;1", 51, 2)});
         b.Descriptor(17, 2, Root);
         b.Directory(
             Root, Root,
             {FileRecord(Utf16Id(u"Case;1"), 50, 1), FileRecord(Utf16Id(u"case;1"), 51, 2)});
     },
     {"/Case 444 1@50", "/case 444 2@51"},
     {}},
};

class ImportNodes : public ImportTest, public ::testing::WithParamInterface<TNodesCase> {};

TEST_P(ImportNodes, ReadsWhatTheSessionRecords) {
    TIsoBuilder b(Discs);
    GetParam().Build(b);
    b.Save(Dir / "made.iso");
    Serve(Dir / "made.iso");
    TImportTarget target{Tree, State, Area.data()};
    TSessionNodes nodes;
    TPassedOver passed;
    // ASSERT rather than EXPECT, as the nodes are dereferenced below.
    ASSERT_EQ(ImportSessionNodes(target, *Dev, 0, &nodes, &passed), TImportOutcome::Imported);
    std::vector<std::string> lines;
    List(*nodes.Root, "", &lines);
    EXPECT_EQ(lines, GetParam().Expected);
    std::vector<std::string> paths;
    for (const std::u16string &path : passed.Paths)
        paths.push_back(NameText(path));
    EXPECT_EQ(paths, GetParam().PassedOver);
    EXPECT_EQ(State, ImportStateIdle);
}

// GoogleTest takes these as test names, so they must be unique, of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Hand, ImportNodes, ::testing::ValuesIn(NodesCases),
                         [](const auto &p) { return std::string(p.param.Name); });

// TF's times: the 17-byte form holds years past 2155; the 7-byte one its offset from UTC.
TEST_F(ImportTest, RockRidgeTimesAreTakenInBothForms) {
    TIsoBuilder b(Discs);
    // 124 counts from 1900 and gives 2024; the last byte counts quarter hours, so -8 is two hours
    // behind UTC.
    const std::string shortForm =
        Entry("TF", std::string{char(0x02), char(124), 2, 29, 23, 30, 0, char(-8)});
    RockRidgeRoot(b, {With(FileRecord("FAR.;1", 50, 1), TFLong("2200010203040500")),
                      With(FileRecord("NEAR.;1", 51, 1), shortForm)});
    b.Save(Dir / "made.iso");
    Serve(Dir / "made.iso");
    TImportTarget target{Tree, State, Area.data()};
    TSessionNodes nodes;
    ASSERT_EQ(ImportSessionNodes(target, *Dev, 0, &nodes), TImportOutcome::Imported);
    using namespace std::chrono;
    const auto unix = [](sys_seconds t) { return int64_t(t.time_since_epoch().count()); };
    // Stops the test before the children are indexed.
    ASSERT_EQ(nodes.Root->Children.size(), 2u);
    EXPECT_EQ(nodes.Root->Children[0]->Modified,
              unix(sys_days{year{2200} / 1 / 2} + hours{3} + minutes{4} + seconds{5}));
    // 2024-02-29 23:30 at UTC-2 is 2024-03-01 01:30 UTC.
    EXPECT_EQ(nodes.Root->Children[1]->Modified,
              unix(sys_days{year{2024} / 3 / 1} + hours{1} + minutes{30}));
}

} // namespace
