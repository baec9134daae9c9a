// ISO 9660 names of the writer: d-characters, cut to level 3's length, unique within a
// directory, and in the records' order.
#include "fs/iso_names.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One directory's names and the identifiers expected at the same positions; with Directories set
// there is no extension and no version.
struct TNamesCase {
    const char *What;
    std::vector<std::u16string> Names; // in one directory
    bool Directories;
    std::vector<std::string> Expected;
};

TEST(WriterNames, NamesAreMappedCutAndMadeUnique) {
    // A file keeps its last dot as the divider and earlier ones become '_', while a name without a
    // dot gets one at its end. Name and extension share 30 characters:
    // "A_VERY_LONG_FILE_NAME_BEYO" has 26 and ".TXT" 4, so a number replaces the last letter of
    // the stem. An extension is cut to 8 characters.
    const TNamesCase cases[] = {
        {"plain", {u"readme.txt", u"Makefile"}, false, {"README.TXT;1", "MAKEFILE.;1"}},
        {"case only",
         {u"readme.txt", u"README.TXT", u"ReadMe.Txt"},
         false,
         {"README.TXT;1", "README1.TXT;1", "README2.TXT;1"}},
        {"cut alike",
         {u"A Very Long File Name Beyond Thirty Chars One.txt",
          u"A Very Long File Name Beyond Thirty Chars Two.txt"},
         false,
         {"A_VERY_LONG_FILE_NAME_BEYO.TXT;1", "A_VERY_LONG_FILE_NAME_BEY1.TXT;1"}},
        {"not ASCII",
         {u"Gr\u00f6\u00dfe.txt", u"\U0001F600.png"},
         false,
         {"GR__E.TXT;1", "_.PNG;1"}},
        {"dots and long extension",
         {u".bashrc", u"archive.tar.gz", u"x.extension1"},
         false,
         {".BASHRC;1", "ARCHIVE_TAR.GZ;1", "X.EXTENSIO;1"}},
        {"a number never takes another entry's own identifier",
         {u"README.TXT", u"readme.txt", u"readme1.txt"},
         false,
         {"README.TXT;1", "README2.TXT;1", "README1.TXT;1"}},
        {"folders",
         {u"My Docs.old", u"my docs_old", u"A Folder Name Longer Than 31 Chars"},
         true,
         {"MY_DOCS_OLD", "MY_DOCS_OLD1", "A_FOLDER_NAME_LONGER_THAN_31_CH"}},
    };
    for (const TNamesCase &c : cases) {
        TIsoNameSet used;
        std::vector<std::string> got;
        // Reserved in a pass of its own, so that "readme.txt" moves on to README2 and leaves
        // README1 to the entry named "readme1.txt".
        for (const std::u16string &name : c.Names)
            ReserveIsoName(name, c.Directories, used);
        for (const std::u16string &name : c.Names)
            got.push_back(UniqueIsoName(name, c.Directories, used));
        EXPECT_EQ(got, c.Expected) << c.What;
        // 30 characters and ";1" for a file, 31 for a folder.
        for (const std::string &id : got)
            EXPECT_LE(id.size(), c.Directories ? 31u : 32u) << id;
    }
}

TEST(WriterNames, ThousandsOfAlikeNamesStayUniqueAndShort) {
    // One set for the whole run and nothing reserved in it, so its size at the end is the count of
    // identifiers given out.
    TIsoNameSet used;
    for (int i = 0; i < 20000; ++i) {
        const std::string id =
            UniqueIsoName(u"the same rather long name of a file.dat", false, used);
        // The number grows while the identifier may not, so the stem has to shrink with each
        // further digit.
        EXPECT_LE(id.size(), 32u);
    }
    EXPECT_EQ(used.Used.size(), 20000u);
}

TEST(WriterNames, RecordsSortByNameThenExtension) {
    // Folders and files are mixed, as in a real directory: "A" has an empty extension and comes
    // before "A.B;1", and '_' lies above the capitals, so "AB" precedes "A_B.C;1".
    std::vector<std::string> ids = {"B.;1", "A_B.C;1", "A.Z;1", "AB", "A.B;1", "A"};
    std::sort(ids.begin(), ids.end(), IsoNameBefore);
    EXPECT_EQ(ids, (std::vector<std::string>{"A", "A.B;1", "A.Z;1", "AB", "A_B.C;1", "B.;1"}));
}

TEST(WriterNames, TheVolumeIdentifierIsDCharactersOrTheDefault) {
    EXPECT_EQ(IsoVolumeId(u""), "PLIVANTO");
    // Letters are raised to capitals, and the space and the hyphen each become '_'.
    EXPECT_EQ(IsoVolumeId(u"Backup 2026-12"), "BACKUP_2026_12");
    // Cut to 32 characters, in the middle of a word if need be.
    EXPECT_EQ(IsoVolumeId(u"A Volume Label Longer Than Thirty Two"),
              "A_VOLUME_LABEL_LONGER_THAN_THIRT");
}

} // namespace
