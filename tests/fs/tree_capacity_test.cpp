// The fixed capacities of the tree: 200000 entries, 65000 directories, 2047-character paths.
// Beyond them an add is refused and the tree stays as it was.
#include "tree_fixture.h"

#include <string>

namespace {

// std::to_string gives plain ASCII digits, so each char can be widened on its own: Numbered(u'd',
// 12) is u"d12".
std::u16string Numbered(char16_t prefix, int n) {
    std::u16string name(1, prefix);
    for (char c : std::to_string(n))
        name += static_cast<char16_t>(c);
    return name;
}

TEST_F(TreeTest, FullFileTableRefusesNewNamesOnly) {
    constexpr int Dirs = 400;
    // A directory takes a place in the file table as well, hence the - 1: 400 * (1 + 499) fills
    // the 200000 places exactly. The root has no entry there. Dirs has to divide MaxFileEntries,
    // or the count asserted after the loops is missed.
    constexpr int FilesPerDir = MaxFileEntries / Dirs - 1;
    std::vector<TDirNode *> dirs;
    for (int d = 0; d < Dirs; ++d)
        dirs.push_back(AddDir(tree.Root, Numbered(u'd', d)));
    for (TDirNode *dir : dirs)
        for (int f = 0; f < FilesPerDir; ++f)
            ASSERT_NE(AddFile(dir, Numbered(u'f', f)), nullptr);
    ASSERT_EQ(tree.FileCount, MaxFileEntries);

    EXPECT_EQ(AddFile(dirs[3], u"another"), nullptr);
    EXPECT_EQ(AddDir(tree.Root, u"another"), nullptr);
    // A name that already exists, in either letter case, needs no new place, so the full table
    // still hands back its entry.
    EXPECT_EQ(AddFile(dirs[3], u"F7"), FindEntry(dirs[3], u"f7"));
    EXPECT_EQ(AddDir(tree.Root, u"D5"), dirs[5]);
    EXPECT_EQ(tree.FileCount, MaxFileEntries);
    EXPECT_EQ(tree.DirCount, Dirs + 1);
    EXPECT_EQ(static_cast<int>(tree.FileTable.size()), MaxFileEntries);
}

TEST_F(TreeTest, FullDirectoryTableRefusesNewDirectories) {
    constexpr int TopLevel = 255;
    std::vector<TDirNode *> top;
    for (int d = 0; d < TopLevel; ++d)
        top.push_back(AddDir(tree.Root, Numbered(u'd', d)));
    // Parents take turns: n = 0 to 254 makes s0 in d0 to d254, n = 255 makes s1 in d0. No name
    // repeats under one parent, and a parent gets at most 254 children.
    for (int n = 0; tree.DirCount < MaxDirNodes; ++n)
        ASSERT_NE(AddDir(top[n % TopLevel], Numbered(u's', n / TopLevel)), nullptr);
    const int files = tree.FileCount;
    ASSERT_EQ(files, MaxDirNodes - 1);

    EXPECT_EQ(AddDir(top[0], u"extra"), nullptr);
    EXPECT_EQ(AddDir(top[0], u"S0"), FindDirectory(tree, u"\\d0\\s0"));
    EXPECT_NE(AddFile(top[0], u"extra"), nullptr) << "files still fit";
    EXPECT_EQ(tree.DirCount, MaxDirNodes);
    EXPECT_EQ(tree.FileCount, files + 1);
}

TEST_F(TreeTest, DirectoryPathsStayWithin2047Characters) {
    TDirNode *dir = tree.Root;
    for (int level = 0; level < 10; ++level)
        dir = AddDir(dir, std::u16string(199, u'a' + static_cast<char16_t>(level)) + u"x");
    ASSERT_NE(dir, nullptr);
    // One leading backslash, then ten names of 200 characters with a backslash after each: 1 + 10
    // * 201.
    ASSERT_EQ(DirectoryPath(tree, dir).size(), 2011u);
    const int files = tree.FileCount;
    const int dirs = tree.DirCount;

    // 2011 + 36 and the closing backslash make 2048, one too many; the 35 characters tried next
    // end at exactly 2047.
    EXPECT_EQ(AddDir(dir, std::u16string(36, u'z')), nullptr);
    EXPECT_EQ(tree.FileCount, files);
    EXPECT_EQ(tree.DirCount, dirs);
    EXPECT_EQ(dir->FirstEntry, nullptr);

    TDirNode *deepest = AddDir(dir, std::u16string(35, u'z'));
    ASSERT_NE(deepest, nullptr);
    const std::u16string path = DirectoryPath(tree, deepest);
    EXPECT_EQ(path.size(), static_cast<size_t>(MaxPathLength));
    EXPECT_EQ(FindDirectory(tree, path.c_str()), deepest);
}

} // namespace
