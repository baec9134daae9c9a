// Identifiers of the Joliet and ISO 9660:1999 hierarchies: the long names as far as they fit,
// unique within a directory as their readers compare them, and in the records' order.
#include "fs/iso_long_names.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A Joliet identifier back as UTF-16.
std::u16string Ucs2(const std::string &id) {
    // Joliet stores each unit high byte first, so the bytes 01 2E give U+012E. The uint8_t casts
    // keep a byte above 0x7F from being sign-extended where char is signed. A lone last byte is
    // dropped by the loop's bound.
    std::u16string units;
    for (size_t i = 0; i + 1 < id.size(); i += 2)
        units += char16_t(uint8_t(id[i]) << 8 | uint8_t(id[i + 1]));
    return units;
}

std::u16string Repeat(std::u16string_view text, size_t times) {
    std::u16string out;
    for (size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// One directory's worth of names. Their order matters: when two clash, the number goes to one of
// them by its place in the list.
struct TLongNamesCase {
    const char *What;
    std::vector<std::u16string> Names; // in one directory
    // Holds for the whole list: folders get no ";1" and their dots mark no extension to keep when
    // the name is cut.
    bool Directories;
    // Expected[i] belongs to Names[i], as UTF-16 in both hierarchies; the ISO 9660:1999 test turns
    // it into bytes before it compares.
    std::vector<std::u16string> Expected;
};

TEST(WriterLongNames, JolietNamesAreUcs2CutAndUniqueIgnoringCase) {
    // 60 units and ".txt" fill the 64 a Joliet name may have. A "~1" then has to come out of the
    // stem: 58 + 2 + 4 = 64.
    const std::u16string long60 = Repeat(u"0123456789", 6);
    // In the README case "readme" clashes with "README" when case is ignored, and "readme~1" is
    // the third entry's own name, so it becomes "readme~2". "a*b.txt" goes the same way: "a_b.txt"
    // belongs to the second entry and "a_b~1.txt" to the third in capitals, which leaves
    // "a_b~2.txt". In the surrogate case 59 + 1 + 4 and 63 + 1 units both come to 64, so the emoji
    // has to count as one unit.
    const TLongNamesCase cases[] = {
        {"as given",
         {u"Long File Name.txt", u"Makefile"},
         false,
         {u"Long File Name.txt;1", u"Makefile;1"}},
        {"case only, Latin and Cyrillic",
         {u"readme.txt", u"README.TXT", u"\u00c4rger.txt", u"\u00e4rger.TXT", u"\u0416.doc",
          u"\u0436.doc"},
         false,
         {u"readme.txt;1", u"README~1.TXT;1", u"\u00c4rger.txt;1", u"\u00e4rger~1.TXT;1",
          u"\u0416.doc;1", u"\u0436~1.doc;1"}},
        {"forbidden characters", {u"a*b:c?d;e\\f.txt"}, false, {u"a_b_c_d_e_f.txt;1"}},
        {"cut alike, the extension kept",
         {long60 + u"abcdef one.txt", long60 + u"abcdef two.txt"},
         false,
         {long60 + u".txt;1", long60.substr(0, 58) + u"~1.txt;1"}},
        {"an extension too long to keep",
         {u"x." + Repeat(u"e", 70)},
         false,
         {u"x." + Repeat(u"e", 62) + u";1"}},
        {"a character beyond U+FFFF is one '_': UCS-2 holds no surrogate pair",
         {Repeat(u"a", 59) + u"\U0001F600bcdef.png", Repeat(u"a", 63) + u"\U0001F600",
          u"\U0001F600.txt", u"\U0001F601.txt", u"_.txt"},
         false,
         {Repeat(u"a", 59) + u"_.png;1", Repeat(u"a", 63) + u"_;1", u"_~1.txt;1", u"_~2.txt;1",
          u"_.txt;1"}},
        {"a number never takes another entry's own name",
         {u"README", u"readme", u"readme~1", u"X", u"x", u"x~1"},
         false,
         {u"README;1", u"readme~2;1", u"readme~1;1", u"X;1", u"x~2;1", u"x~1;1"}},
        {"a changed name never takes another entry's own name",
         {u"a*b.txt", u"a_b.txt", u"A_B~1.TXT"},
         false,
         {u"a_b~2.txt;1", u"a_b.txt;1", u"A_B~1.TXT;1"}},
        {"folders: no version, no extension",
         {u"Docs.old", u"docs.OLD", Repeat(u"F", 70)},
         true,
         {u"Docs.old", u"docs.OLD~1", Repeat(u"F", 64)}},
    };
    for (const TLongNamesCase &c : cases) {
        // A new set for each case, since names have to be unique within one directory and not
        // across cases.
        TLongNameSet used;
        std::vector<std::u16string> got;
        // The whole directory is reserved before the first identifier is given out. In a single
        // pass "readme" would take "readme~1" before the entry that really has that name was seen.
        for (const std::u16string &name : c.Names)
            ReserveLongName(TTreeKind::Joliet, name, c.Directories, used);
        // The second pass keeps the order of the first, and numbers follow it: of the two emoji
        // names the first gets "~1" and the second "~2", while "_.txt" keeps its own name though
        // it comes last.
        for (const std::u16string &name : c.Names)
            got.push_back(Ucs2(UniqueLongName(TTreeKind::Joliet, name, c.Directories, used)));
        EXPECT_EQ(got, c.Expected) << c.What;
        // The 2 is the room for ";1", which does not count towards the name's own length.
        for (const std::u16string &id : got)
            EXPECT_LE(id.size(), MaxJolietName + 2) << c.What;
    }
}

TEST(WriterLongNames, Iso1999NamesAreUtf8CutByWholeCharacters) {
    // Each of these letters takes two bytes in UTF-8, which leaves 7 of the 207 bytes: "abc.txt"
    // fits exactly, and so does "a~1.txt" once a number is needed.
    const std::u16string e200 = Repeat(u"\u00e9", 100); // 200 bytes
    // Names that differ in case alone both stay, and ':' and '?' are kept, unlike in Joliet. The
    // last two cases differ by one byte: 3 + 200 + 4 is 207 and fits, while 4 + 200 + 4 is 208 and
    // loses a whole two-byte letter, ending at 206.
    const TLongNamesCase cases[] = {
        {"as given, no version",
         {u"Gr\u00f6\u00dfe \u65e5\u672c.txt", u"a:b?.txt", u"readme.txt", u"README.TXT"},
         false,
         {u"Gr\u00f6\u00dfe \u65e5\u672c.txt", u"a:b?.txt", u"readme.txt", u"README.TXT"}},
        {"cut at 207 bytes",
         {e200 + u"abcdefgh.txt", e200 + u"abcdefgh.dat"},
         false,
         {e200 + u"abc.txt", e200 + u"abc.dat"}},
        {"cut alike",
         {e200 + u"abcdefgh1.txt", e200 + u"abcdefgh2.txt"},
         false,
         {e200 + u"abc.txt", e200 + u"a~1.txt"}},
        {"exactly 207 bytes",
         {u"abc" + e200 + u"\u00e9\u00e9"},
         true,
         {u"abc" + e200 + u"\u00e9\u00e9"}},
        {"no half of a character",
         {u"abcd" + e200 + u"\u00e9\u00e9"},
         true,
         {u"abcd" + e200 + u"\u00e9"}},
    };
    for (const TLongNamesCase &c : cases) {
        TLongNameSet used;
        std::vector<std::string> got;
        std::vector<std::string> expected;
        // Nothing is reserved here, so a name meets just those before it: the first of two cut
        // alike stays plain and the second is numbered.
        for (const std::u16string &name : c.Names)
            got.push_back(UniqueLongName(TTreeKind::Iso1999, name, c.Directories, used));
        for (const std::u16string &name : c.Expected)
            expected.push_back(NameText(name));
        EXPECT_EQ(got, expected) << c.What;
        for (const std::string &id : got)
            EXPECT_LE(id.size(), MaxIso1999Name) << c.What;
    }
}

TEST(WriterLongNames, ThousandsOfAlikeNamesStayUniqueAndShort) {
    for (TTreeKind kind : {TTreeKind::Joliet, TTreeKind::Iso1999}) {
        TLongNameSet used;
        // 260 characters before the extension, too long for both hierarchies, so each identifier
        // is a cut one.
        const std::u16string name = Repeat(u"the same rather long name ", 10) + u".dat";
        std::vector<std::string> ids;
        // The 4999 repeats need numbers of up to four digits at least, so the stem has to give way
        // further as the number grows.
        for (int i = 0; i < 5000; ++i)
            ids.push_back(UniqueLongName(kind, name, false, used));
        // Sorting brings equal identifiers next to each other, where adjacent_find sees them.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
        // The size is in bytes: a Joliet unit takes two, the ";1" included, while the 1999 limit
        // is in bytes already and has no version to add.
        EXPECT_LE(ids.back().size(),
                  kind == TTreeKind::Joliet ? 2 * (MaxJolietName + 2) : MaxIso1999Name);
    }
}

TEST(WriterLongNames, RecordsSortByNameToTheFirstDotThenExtension) {
    // The reverse of Ucs2: high byte first, as the comparison expects its identifiers.
    auto joliet = [](std::u16string_view name) {
        std::string id;
        for (char16_t unit : name) {
            id += char(unit >> 8);
            id += char(unit & 0xFF);
        }
        return id;
    };
    // U+012E and U+2E2E carry a dot's byte without being one; U+8000 sorts above every
    // Latin unit.
    std::vector<std::u16string> names = {
        u"b.txt;1", u"\u00e4.txt;1", u"a.txt;1",        u"a b.txt;1",    u"a.b.c;1",
        u"a",       u"Z.txt;1",      u"a.a;1",          u"a\u012ez.b;1", u"a\u2e2e.b;1",
        u"\u8000",  u"a.\u8000;1",   u"a\u012e\u012e;1"};
    std::vector<std::string> ids;
    for (const std::u16string &name : names)
        ids.push_back(joliet(name));
    // The comparison has to be a strict ordering, false for equal identifiers, or std::sort has
    // undefined behaviour.
    std::sort(ids.begin(), ids.end(), [](const std::string &a, const std::string &b) {
        return LongNameBefore(TTreeKind::Joliet, a, b);
    });
    // Decoded again so that a failure shows names instead of byte pairs.
    std::vector<std::u16string> sorted;
    for (const std::string &id : ids)
        sorted.push_back(Ucs2(id));
    // The file name ends at the first dot; "a" is "a" padded with spaces before "a b".
    EXPECT_EQ(sorted, (std::vector<std::u16string>{
                          u"Z.txt;1", u"a", u"a.a;1", u"a.b.c;1", u"a.txt;1", u"a.\u8000;1",
                          u"a b.txt;1", u"a\u012ez.b;1", u"a\u012e\u012e;1", u"a\u2e2e.b;1",
                          u"b.txt;1", u"\u00e4.txt;1", u"\u8000"}));
}

TEST(WriterLongNames, Iso1999RecordsSortByNameToTheFirstDotThenExtension) {
    // ';' starts no version in this hierarchy: "a;1" is a plain name, after "a b" because a space
    // is below ';'. The bytes from 0xC3 up have to compare as unsigned, or "\xc3\xa4.txt" would
    // come first instead of last.
    std::vector<std::string> ids = {"b.txt",   "\xc3\xa4.txt", "a.txt",      "a b.txt", "a.b.c",
                                    "a;1.txt", "Z.txt",        "a.\xc3\xa9", "a.a",     "a"};
    std::sort(ids.begin(), ids.end(), [](const std::string &a, const std::string &b) {
        return LongNameBefore(TTreeKind::Iso1999, a, b);
    });
    EXPECT_EQ(ids, (std::vector<std::string>{"Z.txt", "a", "a.a", "a.b.c", "a.txt", "a.\xc3\xa9",
                                             "a b.txt", "a;1.txt", "b.txt", "\xc3\xa4.txt"}));
}

TEST(WriterLongNames, VolumeIdentifiers) {
    EXPECT_EQ(Ucs2(LongVolumeId(TTreeKind::Joliet, u"")), u"PLIVANTO");
    // A Joliet label is cut to 16 units, and the umlaut counts as one of them.
    EXPECT_EQ(Ucs2(LongVolumeId(TTreeKind::Joliet, u"Sommer 2026 \u00e4 und mehr")),
              u"Sommer 2026 \u00e4 un");
    EXPECT_EQ(LongVolumeId(TTreeKind::Iso1999, u"Backup 2026"), "Backup 2026");
    // Sixteen of the twenty letters stay: at two bytes each they fill 32 bytes.
    EXPECT_EQ(LongVolumeId(TTreeKind::Iso1999, Repeat(u"\u00e9", 20)),
              NameText(Repeat(u"\u00e9", 16)));
}

} // namespace
