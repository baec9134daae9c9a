// Building, linking, looking up and resetting the imported tree.
#include "tree_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::u16string>;

TEST_F(TreeTest, ResetLeavesOnlyAFreshRoot) {
    // The first round sees the tree as SetUp left it, the second as ResetTree leaves it after use;
    // both must look the same.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(tree.FileCount, 0);
        ASSERT_EQ(tree.DirCount, 1);
        ASSERT_EQ(tree.DirTable.size(), 1u);
        TDirNode *root = tree.Root;
        EXPECT_EQ(tree.DirTable[0].get(), root);
        // The root is its own parent and has no long name, so a walk upwards has to stop at the
        // root itself and not wait for a null parent.
        EXPECT_EQ(root->Parent, root);
        EXPECT_EQ(root->LongName, nullptr);
        EXPECT_EQ(root->FirstEntry, nullptr);
        EXPECT_STREQ(root->ShortName, "ROOT_DIR");
        EXPECT_EQ(DirectoryPath(tree, root), u"\\");
        EXPECT_EQ(FindDirectory(tree, u""), root);
        EXPECT_EQ(FindDirectory(tree, u"\\"), root);

        TDirNode *a = AddDir(root, u"A");
        ASSERT_NE(AddDir(a, u"B"), nullptr);
        ASSERT_NE(AddFile(a, u"f.txt", 30), nullptr);
        EXPECT_EQ(tree.FileCount, 3);
        EXPECT_EQ(tree.DirCount, 3);
        // Nodes from before the reset must not be used again, which is why root is read anew at
        // the start of each round.
        ResetTree(tree);
        EXPECT_EQ(FindDirectory(tree, u"\\A"), nullptr);
    }
    // A freed tree can still be asked for a path and answers null. TearDown frees this tree a
    // second time, so FreeTree has to accept one that is already empty.
    FreeTree(tree);
    EXPECT_EQ(tree.Root, nullptr);
    EXPECT_EQ(tree.FileCount + tree.DirCount, 0);
    EXPECT_EQ(FindDirectory(tree, u"\\A"), nullptr);
}

TEST_F(TreeTest, EntryTakesTheDescriptionsFields) {
    TFindData data = MakeFindData(u"Movie.mkv");
    data.FileSizeHigh = 1;
    // The low half has its top bit set, so joining the halves through a signed 32-bit value would
    // show: 1 * 2^32 + 0x80000002 is 0x180000002.
    data.FileSizeLow = 0x80000002u;
    TFileEntry *entry = AddEntry(tree, tree.Root, data, 4321);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::u16string(entry->LongName), u"Movie.mkv");
    EXPECT_EQ(std::u16string(entry->NameCopy), u"Movie.mkv");
    // The pointers must differ: the entry holds two separate buffers with the same text.
    EXPECT_NE(entry->LongName, entry->NameCopy);
    EXPECT_EQ(entry->LongNameLength, 9);
    EXPECT_EQ(entry->Size, 0x180000002ull);
    EXPECT_EQ(entry->StartSector, 4321u);
    EXPECT_EQ(entry->OnDisc, 1);
    EXPECT_EQ(entry->Attributes, FileAttributeNormal);
    EXPECT_EQ(entry->Next, nullptr);
    EXPECT_EQ(entry->SubDir, nullptr);

    // OnDisc follows from the sector alone: 4321 gave 1 above, 0 gives 0 here.
    TFileEntry *notOnDisc = AddFile(tree.Root, u"new.txt", 0);
    ASSERT_NE(notOnDisc, nullptr);
    EXPECT_EQ(notOnDisc->StartSector, 0u);
    EXPECT_EQ(notOnDisc->OnDisc, 0);
    EXPECT_EQ(entry->Next, notOnDisc);
}

// Entries are added to three directories in turn, so that the two orders differ: FileTable runs
// across the whole tree in order of creation, while a directory's list has just its own children,
// in the same relative order.
TEST_F(TreeTest, EntriesKeepCreationOrderInTableAndLists) {
    TDirNode *a = AddDir(tree.Root, u"a");
    AddFile(tree.Root, u"z");
    TDirNode *b = AddDir(a, u"b");
    AddFile(a, u"y");
    AddFile(b, u"x");
    AddFile(tree.Root, u"w");

    Names table;
    for (int i = 0; i < tree.FileCount; ++i)
        table.emplace_back(tree.FileTable[i]->LongName);
    EXPECT_EQ(table, (Names{u"a", u"z", u"b", u"y", u"x", u"w"}));
    EXPECT_EQ(ListNames(tree.Root), (Names{u"a", u"z", u"w"}));
    EXPECT_EQ(ListNames(a), (Names{u"b", u"y"}));
    EXPECT_EQ(ListNames(b), (Names{u"x"}));

    ASSERT_EQ(tree.DirCount, 3);
    // Place 0 belongs to the root, so the first added directory is at 1.
    EXPECT_EQ(tree.DirTable[1].get(), a);
    EXPECT_EQ(tree.DirTable[2].get(), b);
    EXPECT_EQ(a->Parent, tree.Root);
    EXPECT_EQ(b->Parent, a);
    EXPECT_EQ(FindEntry(tree.Root, u"a")->SubDir, a);
    EXPECT_EQ(FindEntry(a, u"b")->SubDir, b);
    EXPECT_EQ(FindEntry(a, u"b")->Attributes, FileAttributeDirectory);
    EXPECT_EQ(std::u16string(b->LongName), u"b");
    EXPECT_EQ(b->LongNameLength, 1);
}

// Two names added one after the other to the same directory, and whether the second must find the
// entry of the first.
struct NamePair {
    std::u16string first;
    std::u16string second;
    bool same;
};

TEST_F(TreeTest, NameInOtherLetterCaseReturnsTheExistingEntry) {
    ScopedLocale locale("C.UTF-8");
    REQUIRE_LOCALE(locale, "C.UTF-8");
    // The accented and Greek pairs are why a UTF-8 locale is set first. "ab" and "abc" come in
    // both orders to catch a comparison that stops at the end of the shorter name.
    const NamePair cases[] = {
        {u"readme.txt", u"README.TXT", true},
        {u"\u00e9t\u00e9", u"\u00c9T\u00c9", true},
        {u"\u03b1\u03b2", u"\u0391\u0392", true},
        {u"a", u"b", false},
        {u"ab", u"abc", false},
        {u"abc", u"ab", false},
    };
    for (const NamePair &c : cases) {
        // Narrowing each UTF-16 unit to a char garbles names outside ASCII, which is acceptable
        // for a trace label.
        SCOPED_TRACE(std::string(c.first.begin(), c.first.end()));
        ResetTree(tree);
        TFindData firstData = MakeFindData(c.first);
        // Sizes 1 and 2 and sectors 7 and 8 tell the descriptions apart: on a match the first
        // one's spelling, size and sector have to survive.
        firstData.FileSizeLow = 1;
        TFileEntry *first = AddEntry(tree, tree.Root, firstData, 7);
        TFindData secondData = MakeFindData(c.second);
        secondData.FileSizeLow = 2;
        TFileEntry *second = AddEntry(tree, tree.Root, secondData, 8);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        // Holds in both cases, since on a match second is the first entry itself.
        EXPECT_EQ(FindEntry(tree.Root, c.second.c_str()), second);
        if (c.same) {
            EXPECT_EQ(second, first);
            EXPECT_EQ(tree.FileCount, 1);
            EXPECT_EQ(first->Next, nullptr);
            EXPECT_EQ(std::u16string(first->LongName), c.first);
            EXPECT_EQ(first->Size, 1u);
            EXPECT_EQ(first->StartSector, 7u);
        } else {
            EXPECT_NE(second, first);
            EXPECT_EQ(tree.FileCount, 2);
        }
    }
}

TEST_F(TreeTest, DirectoryAddedTwiceKeepsOneNode) {
    TDirNode *docs = AddDir(tree.Root, u"Docs");
    ASSERT_NE(docs, nullptr);
    AddFile(docs, u"a.txt");
    EXPECT_EQ(AddDir(tree.Root, u"DOCS"), docs);
    EXPECT_EQ(AddDir(tree.Root, u"docs"), docs);
    // The directories are the root and Docs; the file entries are the one for Docs and a.txt.
    EXPECT_EQ(tree.DirCount, 2);
    EXPECT_EQ(tree.FileCount, 2);
    EXPECT_EQ(std::u16string(docs->LongName), u"Docs");

    // The same name elsewhere is another directory.
    TDirNode *inner = AddDir(docs, u"Docs");
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner, docs);
    EXPECT_EQ(DirectoryPath(tree, inner), u"\\Docs\\Docs\\");
}

// The directory does not get an entry of its own: its node is hung on the file's existing entry
// through SubDir. A second add must find that node there instead of making another.
TEST_F(TreeTest, DirectoryOverAFileOfThatNameIsFoundAgain) {
    TFileEntry *file = AddFile(tree.Root, u"data");
    TDirNode *dir = AddDir(tree.Root, u"DATA");
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(file->SubDir, dir);
    EXPECT_EQ(tree.FileCount, 1);
    EXPECT_EQ(AddDir(tree.Root, u"data"), dir);
    EXPECT_EQ(tree.DirCount, 2);
    EXPECT_EQ(FindDirectory(tree, u"\\data"), dir);
}

// expect is a key into the test's nodes table and not a LongName, because the root has none.
struct PathCase {
    std::u16string path;
    const char *expect; // a node's name, or nullptr
};

TEST_F(TreeTest, FindDirectoryFollowsLongNames) {
    TDirNode *a = AddDir(tree.Root, u"Alpha");
    TDirNode *b = AddDir(a, u"Beta");
    TDirNode *c = AddDir(b, u"Gamma");
    AddFile(a, u"file.txt");
    AddFile(tree.Root, u"top");
    const std::pair<const char *, TDirNode *> nodes[] = {
        {"root", tree.Root}, {"Alpha", a}, {"Beta", b}, {"Gamma", c}};

    // The rules behind the cases: the leading backslash is optional, doubled ones before a name
    // count as one, and a single closing one is allowed but two are not. A file anywhere in the
    // path gives null, and so does a mere prefix such as "Alph".
    const PathCase cases[] = {
        {u"", "root"},
        {u"\\", "root"},
        {u"\\Alpha", "Alpha"},
        {u"\\Alpha\\", "Alpha"},
        {u"Alpha", "Alpha"},
        {u"\\\\Alpha", "Alpha"},
        {u"\\ALPHA\\beta", "Beta"},
        {u"\\Alpha\\Beta\\Gamma\\", "Gamma"},
        {u"\\Alpha\\\\Beta", "Beta"},
        {u"\\Alpha\\Beta\\\\", nullptr},
        {u"\\Alpha\\file.txt", nullptr},
        {u"\\Alpha\\file.txt\\", nullptr},
        {u"\\Alpha\\file.txt\\Beta", nullptr},
        {u"\\top\\Alpha", nullptr},
        {u"\\Alph", nullptr},
        {u"\\Alpha\\Gamma", nullptr},
        {u"\\Beta", nullptr},
    };
    for (const PathCase &pc : cases) {
        SCOPED_TRACE(std::string(pc.path.begin(), pc.path.end()));
        // Stays null when expect is null, and also when expect matches no key, so a new case has
        // to use a name listed in nodes.
        TDirNode *expected = nullptr;
        for (const auto &[name, node] : nodes)
            if (pc.expect != nullptr && std::strcmp(name, pc.expect) == 0)
                expected = node;
        EXPECT_EQ(FindDirectory(tree, pc.path.c_str()), expected);
    }

    EXPECT_EQ(DirectoryPath(tree, a), u"\\Alpha\\");
    EXPECT_EQ(DirectoryPath(tree, c), u"\\Alpha\\Beta\\Gamma\\");
    // What DirectoryPath writes, closing backslash included, must lead FindDirectory back to the
    // same node, the root's lone backslash too.
    for (const auto &[name, node] : nodes)
        EXPECT_EQ(FindDirectory(tree, DirectoryPath(tree, node).c_str()), node) << name;
}

} // namespace
