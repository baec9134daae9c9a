// Short names in the locale's multibyte encoding, and local modification times.
#include "tree_fixture.h"

#include <array>
#include <string>

namespace {

struct ShortNameCase {
    const char *locale;
    std::u16string name;
    std::u16string given; // the description's short name
    const char *fileShort;
    int fileLength;
    const char *dirShort;
    int dirLength;
};

// Files: locale upper-casing, at most ShortNameLength + 1 bytes (cut at a whole character),
// a dot added when there is none. Directories: a to z upper-cased only, a name derived from the
// long name must fit 12 bytes or becomes the placeholder.
// Expected short names are UTF-8 in the C.UTF-8 cases (the narrow literals' encoding).
const ShortNameCase ShortNameCases[] = {
    {"C", u"README", u"", "README.", 7, "README", 6},
    {"C", u"notes.txt", u"", "NOTES.TXT", 9, "NOTES.TXT", 9},
    {"C", u"averyveryverylongname", u"", "AVERYVERYVER.", 13, "AVERYVERYVER", 12},
    {"C", u"Program Files", u"PROGRA~1", "PROGRA~1.", 9, "PROGRA~1", 8},
    {"C", u"Documents and Settings", u"docume~1", "DOCUME~1.", 9, "DOCUME~1", 8},
    {"C", u"\u65e5\u672c", u"", "??.", 3, "??", 2},
    {"C.UTF-8", u"s\u00e9ance", u"", "S\u00c9ANC.", 7, "S\u00e9ANCE", 6},
    {"C.UTF-8", u"ab\u65e5\u672c", u"", "AB.", 5, "AB\u65e5\u672c", 4},
    {"C.UTF-8", u"\u65e5\u672c\u8a9e\u306e", u"", "\u65e5.", 5, "\u65e5\u672c\u8a9e\u306e", 4},
    {"C.UTF-8", u"\u65e5\u672c\u8a9e\u306e\u30c7", u"", "\u65e5.", 6, "________.___", 5},
    {"C.UTF-8", u"\u65e5\u672c\u8a9e\u306e\u30c7\u30a3\u30ec\u30af\u30c8\u30ea\u30c7\u30a3", u"",
     "\u65e5\u672c\u8a9e\u306e.", 13, "________.___", 12},
};

TEST_F(TreeTest, ShortNamesOfFilesAndDirectories) {
    for (const ShortNameCase &c : ShortNameCases) {
        SCOPED_TRACE(c.fileShort);
        ScopedLocale locale(c.locale);
        REQUIRE_LOCALE(locale, c.locale);
        ResetTree(tree);
        TFileEntry *file =
            AddEntry(tree, tree.Root, MakeFindData(c.name, FileAttributeNormal, c.given), 0);
        ASSERT_NE(file, nullptr);
        EXPECT_STREQ(file->ShortName, c.fileShort);
        EXPECT_EQ(file->ShortNameLength, c.fileLength);

        ResetTree(tree);
        TDirNode *dir =
            AddDirectory(tree, tree.Root, MakeFindData(c.name, FileAttributeDirectory, c.given));
        ASSERT_NE(dir, nullptr);
        EXPECT_STREQ(dir->ShortName, c.dirShort);
        EXPECT_EQ(dir->ShortNameLength, c.dirLength);
        TFileEntry *entry = FindEntry(tree.Root, c.name.c_str());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->ShortNameLength, c.dirLength) << "a directory entry gets no dot";
    }
}

TEST_F(TreeTest, NamesBeyond217CharactersAreRefused) {
    const std::u16string longest(217, u'n');
    const std::u16string tooLong(218, u'n');

    TFileEntry *file = AddFile(tree.Root, longest);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->LongNameLength, 217);
    EXPECT_EQ(std::u16string(file->LongName), longest);
    EXPECT_EQ(AddFile(tree.Root, tooLong), nullptr);
    EXPECT_EQ(tree.FileCount, 1);

    TDirNode *sub = AddDir(tree.Root, u"d" + std::u16string(216, u'n'));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(AddDir(sub, tooLong), nullptr);
    EXPECT_EQ(tree.FileCount, 2);
    EXPECT_EQ(sub->FirstEntry, nullptr);
    // The refused directory's node stays in the table, unreachable.
    EXPECT_EQ(tree.DirCount, 3);
}

struct TimeCase {
    const char *zone;
    uint64_t fileTime;
    TSystemTime local;
};

const TimeCase TimeCases[] = {
    {"UTC0", 0, {1601, 1, 1, 1, 0, 0, 0, 0}},
    {"UTC0", 133498350456780000, {2024, 1, 1, 15, 23, 30, 45, 678}},
    {"CET-1", 133498350456780000, {2024, 1, 2, 16, 0, 30, 45, 678}},
    {"EST5", 133498350456780000, {2024, 1, 1, 15, 18, 30, 45, 678}},
#ifndef _WIN32 // Windows' C library takes no daylight saving rules from TZ
    {"CET-1CEST,M3.5.0,M10.5.0/3", 133643088000000000, {2024, 7, 1, 1, 14, 0, 0, 0}},
#endif
    {"UTC0", 125962992000000000, {2000, 2, 2, 29, 12, 0, 0, 0}},
    {"CET-1", 133801631999990000, {2025, 1, 3, 1, 0, 59, 59, 999}},
    {"UTC0", 0x8000000000000000ull, {0, 0, 0, 0, 0, 0, 0, 0}},
};

TEST_F(TreeTest, ModifiedIsTheLocalTimeOfTheLastWrite) {
    for (const TimeCase &c : TimeCases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.fileTime);
        ScopedTimeZone zone(c.zone);
        ResetTree(tree);
        TFindData data = MakeFindData(u"f");
        data.LastWriteTime = c.fileTime;
        const TSystemTime m = AddEntry(tree, tree.Root, data, 0)->Modified;
        const TSystemTime &e = c.local;
        EXPECT_EQ((std::array{m.Year, m.Month, m.DayOfWeek, m.Day, m.Hour, m.Minute, m.Second,
                              m.Milliseconds}),
                  (std::array{e.Year, e.Month, e.DayOfWeek, e.Day, e.Hour, e.Minute, e.Second,
                              e.Milliseconds}));
    }
}

} // namespace
