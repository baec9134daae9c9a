// What the file-system writer refuses, and files that change between the layout and the
// sectors that hold them: each an error that names the file.
#include "files.h"
#include "fs/iso_names.h"
#include "writer_fixture.h"

#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

class WriterRefusal : public ::testing::Test {
  protected:
    TWriterJob W{MakeTestDir("writer")};
};

TEST_F(WriterRefusal, APathThatDoesNotExistIsNamed) {
    EXPECT_FALSE(W.Plan({"no such file.txt"}));
    EXPECT_NE(W.Error.find("no such file.txt"), std::string::npos) << W.Error;
}

#ifndef _WIN32
TEST_F(WriterRefusal, AFifoInAFolderIsRefusedWithItsName) {
    WriteSourceTree(W.Source, {{"Folder/a.txt", 3}});
    ASSERT_EQ(mkfifo((W.Source / "Folder" / "the pipe").c_str(), 0644), 0);
    EXPECT_FALSE(W.Plan({"Folder"}));
    EXPECT_NE(W.Error.find("the pipe: not a file, folder or symbolic link"), std::string::npos)
        << W.Error;
}

TEST_F(WriterRefusal, ANameWithAControlCharacterIsRefused) {
    WriteSourceTree(W.Source, {{"Folder/bad\x01name.txt", 3}});
    EXPECT_FALSE(W.Plan({"Folder"}));
    EXPECT_NE(W.Error.find("Folder/bad\x01name.txt\": no name on the disc can hold it"),
              std::string::npos)
        << W.Error;
}
#endif

TEST_F(WriterRefusal, TwoEntriesOfOneNameAreRefused) {
    WriteSourceTree(W.Source, {{"a/x.txt", 1}, {"b/x.txt", 2}});
    EXPECT_FALSE(W.Plan({"a/x.txt", "b/x.txt"}));
    EXPECT_NE(W.Error.find("x.txt: the disc has an entry of that name already"), std::string::npos)
        << W.Error;
}

// Trees made in memory, for what no host file system holds.
TEST(WriterLimits, WhatTheFormatCannotHoldIsRefused) {
    struct TCase {
        const char *What;
        std::u16string Name;
        TFsKind Kind;
        std::string Target;
        const char *Error;
    };
    const TCase cases[] = {
        {"control character", u"a\tb", TFsKind::File, "", "no name on the disc can hold it"},
        {"empty name", u"", TFsKind::File, "", "no name on the disc can hold it"},
        {"dot dot", u"..", TFsKind::Directory, "", "no name on the disc can hold it"},
        {"256 bytes", std::u16string(128, u'\u00e9'), TFsKind::File, "",
         "no name on the disc can hold it"},
        {"long link", u"link", TFsKind::Symlink, std::string(1100, 'x'), "target is too long"},
    };
    for (const TCase &c : cases) {
        TFsNode root;
        root.Kind = TFsKind::Directory;
        auto child = std::make_unique<TFsNode>();
        child->Name = c.Name;
        child->Kind = c.Kind;
        child->LinkTarget = c.Target;
        root.Children.push_back(std::move(child));
        TIsoLayout layout;
        std::string error;
        EXPECT_FALSE(PlanIsoLayout(root, {}, &layout, &error)) << c.What;
        EXPECT_NE(error.find(c.Error), std::string::npos) << c.What << ": " << error;
    }
}

TEST(WriterSlowLimits, MoreFoldersThanThePathTableCanNumberAreRefused) {
    TFsNode root;
    root.Kind = TFsKind::Directory;
    for (int i = 0; i < 65535; ++i) {
        auto child = std::make_unique<TFsNode>();
        child->Name = u"d" + std::u16string(1, char16_t(u'0' + i % 10));
        for (int n = i; n > 0; n /= 10)
            child->Name += char16_t(u'0' + n % 10);
        child->Kind = TFsKind::Directory;
        root.Children.push_back(std::move(child));
    }
    TIsoLayout layout;
    std::string error;
    EXPECT_FALSE(PlanIsoLayout(root, {}, &layout, &error));
    EXPECT_NE(error.find("65535 folders"), std::string::npos) << error;
    root.Children.pop_back();
    EXPECT_TRUE(PlanIsoLayout(root, {}, &layout, &error)) << error;
    EXPECT_EQ(layout.Dirs.size(), 65535u);
}

// A file changed after the layout: the sectors stop at it with its name.
struct TChange {
    const char *What;
    void (*Change)(const fs::path &file);
    const char *Error;
};

void PrintTo(const TChange &c, std::ostream *os) { *os << c.What; }

class WriterChangedFile : public ::testing::TestWithParam<TChange> {
  protected:
    TWriterJob W{MakeTestDir("writer")};
};

TEST_P(WriterChangedFile, GenerationStopsNamingTheFile) {
    WriteSourceTree(W.Source, {{"a.txt", 3000}, {"changing file.bin", 5000}, {"z.txt", 10}});
    ASSERT_TRUE(W.PlanSource()) << W.Error;
    GetParam().Change(W.Source / "changing file.bin");
    EXPECT_FALSE(W.Make());
    EXPECT_NE(W.Error.find("changing file.bin: "), std::string::npos) << W.Error;
    EXPECT_NE(W.Error.find(GetParam().Error), std::string::npos) << W.Error;
}

const TChange Changes[] = {
    {"Vanished", [](const fs::path &f) { fs::remove(f); }, "cannot be read any more"},
    {"Shrank", [](const fs::path &f) { fs::resize_file(f, 4000); }, "has shrunk"},
    {"Grew", [](const fs::path &f) { fs::resize_file(f, 7000); }, "has grown"},
};

INSTANTIATE_TEST_SUITE_P(Writer, WriterChangedFile, ::testing::ValuesIn(Changes),
                         [](const auto &i) { return std::string(i.param.What); });

// Changes while the file is open: the generator reads less, or more, than was listed.
TEST(WriterOpenFile, AFileThatShrinksOrGrowsWhileReadIsAnError) {
    for (const bool shrink : {true, false}) {
        TWriterJob w(MakeTestDir("writer"));
        WriteSourceTree(w.Source, {{"big.bin", 10 * 2048}});
        ASSERT_TRUE(w.PlanSource()) << w.Error;
        TIsoGenerator generator(w.Layout);
        std::vector<char> buffer(2048);
        const uint64_t data = w.Layout.Files.at(0).First;
        ASSERT_EQ(generator.ReadSectors(data, buffer.data(), 1, &w.Error), 1u) << w.Error;
        if (shrink) {
            fs::resize_file(w.Source / "big.bin", 4 * 2048);
        } else {
            std::ofstream(w.Source / "big.bin", std::ios::app) << "more";
        }
        std::string error;
        std::vector<char> rest(9 * 2048);
        EXPECT_EQ(generator.ReadSectors(data + 1, rest.data(), 9, &error), 0u);
        EXPECT_NE(error.find("big.bin: the file "), std::string::npos) << error;
        EXPECT_NE(error.find(shrink ? "shorter" : "grown"), std::string::npos) << error;
    }
}

} // namespace
