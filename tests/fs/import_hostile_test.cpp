// Session import of hand-made discs that break the rules: records that overrun their sector,
// cycles, absurd lengths, deep nesting, names no path can hold, full tables. Each import
// must end, read no sector twice or past the disc, list only what the disc truly says, and
// leave a tree that a second import and a later genuine disc find in order.
#include "import_fixture.h"
#include "iso_builder.h"

#include <algorithm>
#include <functional>
#include <set>

namespace {

// Past the sixteen descriptor sectors, as mastering tools place it.
constexpr uint32_t Root = 40;
// Sectors run from 0 to 63, so an extent equal to Discs starts on the first sector past the end,
// which ExtentsPastTheDiscEnd uses.
constexpr uint32_t Discs = 64; // sectors of most hand-made discs

using TBuild = std::function<void(TIsoBuilder &)>;

// One disc and what its import must give. Both lists are compared whole and in order, so a row
// pins the order of the walk as well as its finds. Name ends up in the gtest test name, so it must
// be unique and made of letters and digits.
struct THostileCase {
    const char *Name;
    uint32_t Sectors;
    TBuild Build;
    // In the form of ImportTest::Lines: path, size and start sector with tabs between, "-" as the
    // start of a directory.
    std::vector<std::string> Expected;
    std::vector<std::string> PassedOver; // what the import could not take, each path once
};

// gtest finds this by argument-dependent lookup and prints the case name in a failure instead of
// the bytes of the struct.
void PrintTo(const THostileCase &c, std::ostream *os) { *os << c.Name; }

// A record that is sound except for its length byte, which can claim more room than the fields
// need. Records built this way fill a sector quickly: 250 bytes each instead of some forty.
TRawRecord Stretched(const std::string &id, int length) {
    TRawRecord r = FileRecord(id, 40, 1);
    r.LengthByte = length;
    return r;
}

// Sets both length bytes of a record against each other. The fixed fields take 33 bytes and a name
// at least one more, so a length of 33 is one short, and a record of 44 cannot hold a name of 60.
// Extent 41 and size 2 stand in no expected line of these cases, so a broken record taken by
// mistake shows up.
TRawRecord Lengths(const std::string &id, int length, int idLength) {
    TRawRecord r = FileRecord(id, 41, 2);
    r.LengthByte = length;
    r.IdLengthByte = idLength;
    return r;
}

// One record of a file that may span several. Flag 0x80 is the multi-extent bit of ISO 9660: set,
// it says that the next record continues the same file; clear, that this one is the last.
TRawRecord ExtentOf(const std::string &id, uint32_t extent, uint32_t size, bool more) {
    TRawRecord r = FileRecord(id, extent, size);
    r.Flags = more ? 0x80 : 0x00;
    return r;
}

// A root of two sectors: the broken record in the first, a file in the second that shows the
// walk went on with the next sector.
TBuild BrokenRecordCase(const TRawRecord &broken) {
    // The record is captured by value because the function is kept in HostileCases and called long
    // after the argument is gone.
    return [broken](TIsoBuilder &b) {
        b.Descriptor(16, 1, Root, 4096);
        // The start of the next record follows from the length of the one before, so after a
        // broken record the rest of the sector is given up and HIDDEN must not be listed. A length
        // of zero is different: it is how ISO 9660 marks the unused rest of a sector, so the
        // ZeroLength case expects nothing passed over.
        b.Directory(Root, Root, {FileRecord("A;1", 30, 1), broken, FileRecord("HIDDEN;1", 31, 2)},
                    4096);
        b.Records(Root + 1, {FileRecord("LATER;1", 32, 3)});
    };
}

// HostileCases copies this and RootCut while static objects are initialized, which runs from top
// to bottom within a file, so both must stay above it.
const std::vector<std::string> BrokenRecordSeen = {"\\A;1\t1\t30", "\\LATER;1\t3\t32"};
// A directory that could not be read in full is named by its own path, since the names lost in it
// are unknown. For the root that is a lone backslash.
const std::vector<std::string> RootCut = {"\\"};

// A chain of directories named D, each in the sector after its parent, deeper than a path of
// the tree can reach.
void DeepChain(TIsoBuilder &b) {
    // Well past the 1023 levels a path can hold. The chain ends in sector 40 + 1100 = 1140, so its
    // disc needs more than the usual 64 sectors and gets 1200.
    constexpr uint32_t Levels = 1100;
    b.Descriptor(16, 1, Root);
    b.Directory(Root, Root, {DirRecord("D", Root + 1)});
    for (uint32_t i = 1; i < Levels; ++i)
        b.Directory(Root + i, Root + i - 1, {DirRecord("D", Root + i + 1)});
    // Lies below the last level a path can reach, so this file must appear in no list.
    b.Directory(Root + Levels, Root + Levels - 1, {FileRecord("BOTTOM;1", 30, 1)});
}

// Directories of 1023 levels fill a path of 2047 characters: "\D" each, and the final "\".
std::vector<std::string> DeepChainSeen() {
    std::vector<std::string> lines;
    std::string path = "\\";
    for (int level = 1; level <= MaxPathLength / 2; ++level) {
        path += "D\\";
        lines.push_back(path + "\t0\t-");
    }
    return lines;
}

// The first level that no path can reach.
std::string DeepChainCut() {
    // Takes the path from the deepest line, up to the first tab, and adds one more level: 2047 + 2
    // = 2049 characters, past the limit. The levels below it are not named, as the walk does not
    // enter this one.
    const std::string last = DeepChainSeen().back();
    return last.substr(0, last.find('\t')) + "D\\";
}

// Each row runs through both HostileDisc tests. Expected lines come depth first: the contents of a
// directory stand right after it, before the next record of its parent, even when they lie in a
// later sector.
const THostileCase HostileCases[] = {
    {"RecordLengthPastTheSector",
     Discs,
     [](TIsoBuilder &b) {
         b.Descriptor(16, 1, Root, 4096);
         std::vector<TRawRecord> records;
         for (char c = '1'; c <= '7'; ++c)
             records.push_back(Stretched(std::string("F") + c + ";1", 250));
         // 68 bytes of "." and "..", 7 x 250, then a record of 240 from byte 1818 on.
         records.push_back(Stretched("OVER;1", 240));
         // The last record would end at byte 1818 + 240 = 2058, ten bytes beyond the sector, so
         // OVER is dropped while the seven before it stay.
         b.Directory(Root, Root, records, 4096);
         b.Records(Root + 1, {FileRecord("LATER;1", 32, 3)});
     },
     {"\\F1;1\t1\t40", "\\F2;1\t1\t40", "\\F3;1\t1\t40", "\\F4;1\t1\t40", "\\F5;1\t1\t40",
      "\\F6;1\t1\t40", "\\F7;1\t1\t40", "\\LATER;1\t3\t32"},
     RootCut},
    {"IdentifierPastTheRecord", Discs, BrokenRecordCase(Lengths("BROKEN;1", 44, 60)),
     BrokenRecordSeen, RootCut},
    {"ZeroLength", Discs, BrokenRecordCase(Lengths("ZERO;1", 0, -1)), BrokenRecordSeen, {}},
    {"LengthOfOne", Discs, BrokenRecordCase(Lengths("ONE;1", 1, -1)), BrokenRecordSeen, RootCut},
    {"LengthShorterThanARecord", Discs, BrokenRecordCase(Lengths("SHORT;1", 33, 0)),
     BrokenRecordSeen, RootCut},
    {"CycleOverTwoLevels",
     Discs,
     [](TIsoBuilder &b) {
         b.Descriptor(16, 1, Root);
         b.Directory(Root, Root, {DirRecord("A", Root + 1)});
         b.Directory(Root + 1, Root, {FileRecord("IN_A;1", 30, 10), DirRecord("B", Root + 2)});
         // The three links lead to sectors already taken by the walk: the root, A and B itself.
         // Following one would never end, so each is passed over and gets no entry in the tree.
         b.Directory(Root + 2, Root + 1,
                     {FileRecord("IN_B;1", 31, 20), DirRecord("BACK", Root),
                      DirRecord("UP", Root + 1), DirRecord("SELF", Root + 2)});
     },
     {"\\A\\\t0\t-", "\\A\\IN_A;1\t10\t30", "\\A\\B\\\t0\t-", "\\A\\B\\IN_B;1\t20\t31"},
     {"\\A\\B\\BACK\\", "\\A\\B\\UP\\", "\\A\\B\\SELF\\"}},
    {"SecondNameForADirectoryReadBefore",
     Discs,
     [](TIsoBuilder &b) {
         b.Descriptor(16, 1, Root);
         // ALIAS sits beside A, not below it, so a check against the chain of parents alone would
         // miss it. The extents read so far have to be remembered for the whole disc.
         b.Directory(Root, Root, {DirRecord("A", Root + 1), DirRecord("ALIAS", Root + 1)});
         b.Directory(Root + 1, Root, {FileRecord("IN;1", 30, 1)});
     },
     {"\\A\\\t0\t-", "\\A\\IN;1\t1\t30"},
     {"\\ALIAS\\"}},
    {"FourGiBDirectories",
     Root + 4,
     [](TIsoBuilder &b) {
         // 0xFFFFFFFF bytes make 2097152 sectors on a disc of 44. The walk must stop at the disc's
         // end, keep the files it found and name both directories as cut.
         b.Descriptor(16, 1, Root, 0xFFFFFFFF);
         b.Directory(Root, Root, {FileRecord("A;1", 30, 1), DirRecord("D", Root + 2, 0xFFFFFFFF)},
                     0xFFFFFFFF);
         b.Records(Root + 1, {FileRecord("B;1", 31, 2)});
         b.Directory(Root + 2, Root, {FileRecord("C;1", 32, 3)}, 0xFFFFFFFF);
     },
     {"\\A;1\t1\t30", "\\D\\\t0\t-", "\\D\\C;1\t3\t32", "\\B;1\t2\t31"},
     {"\\", "\\D\\"}},
    {"FourGiBDirectoryEndsWhereAnotherBegins",
     Discs,
     [](TIsoBuilder &b) {
         b.Descriptor(16, 1, Root, 0xFFFFFFFF);
         b.Directory(Root, Root, {FileRecord("A;1", 30, 1), DirRecord("D", Root + 1)}, 0xFFFFFFFF);
         b.Directory(Root + 1, Root, {FileRecord("C;1", 32, 3)});
         // Inside the extent the root claims, but behind D's sector. The root's run ends where D
         // begins, so a walk that merely stepped over sector 41 would wrongly list STRAY.
         b.Records(Root + 2, {FileRecord("STRAY;1", 33, 4)});
     },
     {"\\A;1\t1\t30", "\\D\\\t0\t-", "\\D\\C;1\t3\t32"},
     RootCut},
    {"ExtentsPastTheDiscEnd",
     Discs,
     [](TIsoBuilder &b) {
         b.Descriptor(16, 1, Root);
         // FAR and NEXT keep their own entries, though empty, and are named as passed over too.
         // The record after them must still be taken.
         b.Directory(Root, Root,
                     {DirRecord("FAR", 0xFFFFFFF0, 8192), DirRecord("NEXT", Discs, 0xFFFFFFFF),
                      FileRecord("NEAR;1", 30, 3)});
     },
     {"\\FAR\\\t0\t-", "\\NEXT\\\t0\t-", "\\NEAR;1\t3\t30"},
     {"\\FAR\\", "\\NEXT\\"}},
    {"RootPastTheDiscEnd",
     Discs,
     [](TIsoBuilder &b) { b.Descriptor(16, 1, 5000, 0xFFFFFFFF); },
     {},
     RootCut},
    {"RootOnAnEmptySector", Discs, [](TIsoBuilder &b) { b.Descriptor(16, 1, Root); }, {}, {}},
    {"EmptySectorEndsADirectory",
     Discs,
     [](TIsoBuilder &b) {
         b.Descriptor(16, 1, Root, 3 * 2048);
         b.Directory(Root, Root, {FileRecord("A;1", 30, 1)}, 3 * 2048);
         // Sector 41 is left empty between the two. It ends the directory although the size claims
         // a third sector, so GHOST stays out, and this counts as a normal end with nothing passed
         // over.
         b.Records(Root + 2, {FileRecord("GHOST;1", 31, 1)});
     },
     {"\\A;1\t1\t30"},
     {}},
    {"DeepNesting", 1200, DeepChain, DeepChainSeen(), {DeepChainCut()}},
    {"MultiExtentFile",
     Discs,
     [](TIsoBuilder &b) {
         b.Descriptor(16, 1, Root);
         // Three records become one entry that starts at the first extent, with the sizes summed:
         // 2048 + 2048 + 100 = 4196. SMALL shows that the sum stops at the record without the
         // flag.
         b.Directory(Root, Root,
                     {ExtentOf("BIG;1", 40, 2048, true), ExtentOf("BIG;1", 41, 2048, true),
                      ExtentOf("BIG;1", 42, 100, false), FileRecord("SMALL;1", 43, 5)});
     },
     {"\\BIG;1\t4196\t40", "\\SMALL;1\t5\t43"},
     {}},
    {"MultiExtentFileAcrossSectors",
     Discs,
     [](TIsoBuilder &b) {
         b.Descriptor(16, 1, Root, 4096);
         // The chain is still open when the first sector ends, so it must be carried into the next
         // one: 2048 + 10 = 2058.
         b.Directory(Root, Root, {FileRecord("A;1", 30, 1), ExtentOf("BIG;1", 40, 2048, true)},
                     4096);
         b.Records(Root + 1, {ExtentOf("BIG;1", 41, 10, false), FileRecord("Z;1", 31, 2)});
     },
     {"\\A;1\t1\t30", "\\BIG;1\t2058\t40", "\\Z;1\t2\t31"},
     {}},
    {"MultiExtentChainCutShort",
     Discs,
     [](TIsoBuilder &b) {
         b.Descriptor(16, 1, Root);
         // X promises another part, but the next record has another name, so X closes with its
         // 2048 bytes and Y keeps its own 10. LAST promises one too and meets the end of the
         // directory. Both are listed with what was recorded.
         b.Directory(Root, Root,
                     {ExtentOf("X;1", 40, 2048, true), ExtentOf("Y;1", 41, 10, false),
                      ExtentOf("LAST;1", 42, 2048, true)});
     },
     {"\\X;1\t2048\t40", "\\Y;1\t10\t41", "\\LAST;1\t2048\t42"},
     {}},
    {"NamesNoPathCanHold",
     Discs,
     [](TIsoBuilder &b) {
         b.Descriptor(16, 1, Root);
         // The string with the zero byte needs its length of 5 spelled out, or it would end after
         // "N". Narrow alters only units from 0x80 up, so the "?" for a backslash or control
         // character in the passed-over paths is put there by the import.
         b.Directory(Root, Root,
                     {FileRecord("A\\B;1", 30, 1), FileRecord(std::string("N\0L;1", 5), 30, 1),
                      FileRecord("\1", 30, 1), FileRecord(".", 30, 1), FileRecord("..", 30, 1),
                      FileRecord("TAB\tX;1", 30, 1), DirRecord("BAD\\DIR", Root + 1),
                      FileRecord("GOOD;1", 31, 2)});
         // The refused directory takes its contents with it: INSIDE is neither listed nor named on
         // its own.
         b.Directory(Root + 1, Root, {FileRecord("INSIDE;1", 32, 3)});
     },
     {"\\GOOD;1\t2\t31"},
     {"\\A?B;1", "\\N?L;1", "\\?", "\\.", "\\..", "\\TAB?X;1", "\\BAD?DIR\\"}},
    {"JolietNamesNoPathCanHold",
     Discs,
     [](TIsoBuilder &b) {
         b.Descriptor(16, 1, Root + 5);
         b.Descriptor(17, 2, Root);
         // Names from this volume lose their version, so ";1" becomes empty and is reported as
         // "?", while "ok.txt;1" becomes "ok.txt".
         b.Directory(Root, Root,
                     {FileRecord(Utf16Id(u";1"), 30, 1), FileRecord(Utf16Id(u"a\\b"), 30, 1),
                      FileRecord(Utf16Id(u"ok.txt;1"), 31, 2)});
         // The supplementary volume, type 2, wins over the primary one, so this file must not show
         // up.
         b.Directory(Root + 5, Root + 5, {FileRecord("PRIMARY.TXT;1", 32, 3)});
     },
     {"\\ok.txt\t2\t31"},
     {"\\?", "\\a?b"}},
    {"DirectoryNamedLikeAFile",
     Discs,
     [](TIsoBuilder &b) {
         b.Descriptor(16, 1, Root);
         // Two entries of one directory cannot share a name. The file comes first and keeps it;
         // the directory is passed over with all it holds.
         b.Directory(Root, Root, {FileRecord("SAME", 30, 5), DirRecord("SAME", Root + 1)});
         b.Directory(Root + 1, Root, {FileRecord("INSIDE;1", 31, 1)});
     },
     {"\\SAME\t5\t30"},
     {"\\SAME\\"}},
};

class BuiltDiscTest : public ImportTest {
  protected:
    // Sectors of the disc now served, the limit for the check of reads below.
    uint32_t Capacity = 0;

    void ServeBuilt(uint32_t sectors, const TBuild &build) {
        TIsoBuilder b(sectors);
        build(b);
        b.Save(Dir / "built.iso");
        Serve(Dir / "built.iso");
        Capacity = sectors;
    }

    // Meant for a test with a single import: Import does not clear the trace, so sectors read
    // again by a second one would count as repeats.
    void ExpectEachSectorReadOnceOnTheDisc() {
        std::set<uint32_t> read;
        for (uint32_t lba : ReadLbas()) {
            EXPECT_LT(lba, Capacity) << "a read past the disc's end";
            EXPECT_TRUE(read.insert(lba).second) << "sector " << lba << " read twice";
        }
    }
};

class HostileDisc : public BuiltDiscTest, public ::testing::WithParamInterface<THostileCase> {};

TEST_P(HostileDisc, ImportEndsAndListsOnlyWhatTheDiscSays) {
    const THostileCase &c = GetParam();
    ServeBuilt(c.Sectors, c.Build);

    EXPECT_EQ(Import(), 1);
    // Broken records do not make the import fail. Even RootPastTheDiscEnd, which lists nothing,
    // ends as Imported, and the loss shows in Passed alone.
    EXPECT_EQ(Outcome, TImportOutcome::Imported);
    EXPECT_EQ(State, ImportStateIdle);
    EXPECT_EQ(Lines(), c.Expected);
    EXPECT_EQ(PassedPaths(), c.PassedOver) << "named in the order met";
    EXPECT_EQ(Passed.Count, c.PassedOver.size());
    EXPECT_TRUE(TreeIsConsistent(Tree));
    ExpectEachSectorReadOnceOnTheDisc();
}

TEST_P(HostileDisc, LeavesATreeThatLaterImportsFindInOrder) {
    const THostileCase &c = GetParam();
    ServeBuilt(c.Sectors, c.Build);
    Import();
    const int files = Tree.FileCount, dirs = Tree.DirCount;

    // The disc stays in the drive and the tree keeps its entries, so this import meets each name a
    // second time and must neither double it nor add a node.
    Import();
    EXPECT_EQ(Tree.FileCount, files) << "the same disc again";
    EXPECT_EQ(Tree.DirCount, dirs);
    EXPECT_EQ(Lines(), c.Expected);

    ServeBuilt(Discs, [](TIsoBuilder &b) {
        b.Descriptor(16, 1, Root);
        b.Directory(Root, Root, {FileRecord("AFTER;1", 30, 7)});
    });
    Import();
    std::vector<std::string> expected = c.Expected;
    // New entries of the root go to the end of its list, so AFTER follows all that the hostile
    // disc left, whatever its depth.
    expected.push_back("\\AFTER;1\t7\t30");
    EXPECT_EQ(Lines(), expected);
    EXPECT_TRUE(TreeIsConsistent(Tree));
}

INSTANTIATE_TEST_SUITE_P(Import, HostileDisc, ::testing::ValuesIn(HostileCases),
                         [](const auto &i) { return std::string(i.param.Name); });

// ---------------------------------------------------------------------------------------
// Tables at their capacity.

class FullTables : public BuiltDiscTest {};

// Names spread over many directories, so that filling the tables stays quick.
void FillFileTable(TImportedTree &tree, int leaveFree) {
    // A directory takes an entry of the file table as well, so a full round uses 1 + 199 = 200.
    // The three letters keep the names apart: d = 700 gives "PYAB".
    for (int d = 0; tree.FileCount < MaxFileEntries - leaveFree; ++d) {
        TFindData dir{};
        dir.FileAttributes = FileAttributeDirectory;
        const std::u16string dirName = u"P" + std::u16string(1, char16_t(u'A' + d % 26)) +
                                       std::u16string(1, char16_t(u'A' + d / 26 % 26)) +
                                       std::u16string(1, char16_t(u'A' + d / 676));
        std::copy(dirName.begin(), dirName.end(), dir.FileName);
        TDirNode *node = AddDirectory(tree, tree.Root, dir);
        ASSERT_NE(node, nullptr);
        // The count is tested here too, so that filling stops in mid-directory with exactly
        // leaveFree entries left.
        for (int f = 0; f < 199 && tree.FileCount < MaxFileEntries - leaveFree; ++f) {
            TFindData file{};
            file.FileAttributes = FileAttributeNormal;
            const std::u16string name = u"F" + std::u16string(1, char16_t(u'A' + f % 26)) +
                                        std::u16string(1, char16_t(u'A' + f / 26));
            std::copy(name.begin(), name.end(), file.FileName);
            ASSERT_NE(AddEntry(tree, node, file, 1), nullptr);
        }
    }
}

// Each round adds a parent and up to 254 children, 255 nodes in all, and stops with exactly
// leaveFree nodes to spare.
void FillDirectoryTable(TImportedTree &tree, int leaveFree) {
    for (int p = 0; tree.DirCount < MaxDirNodes - leaveFree; ++p) {
        TFindData dir{};
        dir.FileAttributes = FileAttributeDirectory;
        const std::u16string name = u"Q" + std::u16string(1, char16_t(u'A' + p % 26)) +
                                    std::u16string(1, char16_t(u'A' + p / 26));
        std::copy(name.begin(), name.end(), dir.FileName);
        TDirNode *parent = AddDirectory(tree, tree.Root, dir);
        ASSERT_NE(parent, nullptr);
        for (int c = 0; c < 254 && tree.DirCount < MaxDirNodes - leaveFree; ++c) {
            const std::u16string child = u"C" + std::u16string(1, char16_t(u'A' + c % 26)) +
                                         std::u16string(1, char16_t(u'A' + c / 26));
            // The same structure serves each child, so the old name is wiped first; otherwise a
            // shorter name would keep the tail of the one before.
            std::fill(std::begin(dir.FileName), std::end(dir.FileName), u'\0');
            std::copy(child.begin(), child.end(), dir.FileName);
            ASSERT_NE(AddDirectory(tree, parent, dir), nullptr);
        }
    }
}

// Compares whole lines, size and start included. The full tables hold thousands of filler entries,
// so these tests look for single lines instead of comparing the list.
bool Has(const std::vector<std::string> &lines, const std::string &line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(FullTables, AFullFileTableEndsTheWalk) {
    // A failed ASSERT inside the helper returns from the helper only; this wrapper makes the test
    // stop as well. The two free entries go to A and B.
    ASSERT_NO_FATAL_FAILURE(FillFileTable(Tree, 2));
    ServeBuilt(Discs, [](TIsoBuilder &b) {
        b.Descriptor(16, 1, Root);
        b.Directory(Root, Root,
                    {FileRecord("A;1", 30, 1), FileRecord("B;1", 31, 2), FileRecord("C;1", 32, 3),
                     DirRecord("D", Root + 1)});
        b.Directory(Root + 1, Root, {FileRecord("E;1", 33, 4)});
    });

    Import();

    EXPECT_EQ(Tree.FileCount, MaxFileEntries);
    const std::vector<std::string> lines = Lines();
    EXPECT_TRUE(Has(lines, "\\A;1\t1\t30"));
    EXPECT_TRUE(Has(lines, "\\B;1\t2\t31"));
    EXPECT_FALSE(Has(lines, "\\C;1\t3\t32"));
    EXPECT_FALSE(Has(lines, "\\D\\\t0\t-"));
    // The walk stops at the first entry that finds no room, so D, though left out as well, is not
    // named.
    EXPECT_EQ(PassedPaths(), std::vector<std::string>{"\\C;1"}) << "the first name left out";
    const std::vector<uint32_t> read = ReadLbas();
    EXPECT_EQ(std::count(read.begin(), read.end(), Root + 1), 0)
        << "a directory read that could add nothing";
    EXPECT_TRUE(TreeIsConsistent(Tree));
}

TEST_F(FullTables, AFullDirectoryTableSkipsNewDirectoriesAndKeepsAddingFiles) {
    // The one free node goes to ONE. TWO finds none and is skipped, but F needs only a file entry
    // and must still come in.
    ASSERT_NO_FATAL_FAILURE(FillDirectoryTable(Tree, 1));
    ServeBuilt(Discs, [](TIsoBuilder &b) {
        b.Descriptor(16, 1, Root);
        b.Directory(
            Root, Root,
            {DirRecord("ONE", Root + 1), DirRecord("TWO", Root + 2), FileRecord("F;1", 30, 1)});
        b.Directory(Root + 1, Root, {FileRecord("X;1", 31, 2)});
        b.Directory(Root + 2, Root, {FileRecord("Y;1", 32, 3)});
    });

    Import();

    EXPECT_EQ(Tree.DirCount, MaxDirNodes);
    const std::vector<std::string> lines = Lines();
    EXPECT_TRUE(Has(lines, "\\ONE\\X;1\t2\t31"));
    EXPECT_TRUE(Has(lines, "\\F;1\t1\t30"));
    EXPECT_FALSE(Has(lines, "\\TWO\\\t0\t-"));
    EXPECT_EQ(PassedPaths(), std::vector<std::string>{"\\TWO\\"});
    const std::vector<uint32_t> read = ReadLbas();
    EXPECT_EQ(std::count(read.begin(), read.end(), Root + 2), 0);
    EXPECT_TRUE(TreeIsConsistent(Tree));
}

} // namespace
