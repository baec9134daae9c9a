// Images made by the file-system writer from a source tree written for the test, and the
// listings that readers no one here wrote (isoinfo, xorriso) give of them.
#pragma once
#include "fs/fs_input.h"
#include "fs/iso_generator.h"
#include "fs/iso_layout.h"
#include "iso_maker.h"
#include "test_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

constexpr int64_t WriterClock = 1700000000; // 2023-11-14 22:13:20 UTC

inline const std::string DeepFile = "d1/d2/d3/d4/d5/d6/d7/d8/d9/d10/deep.txt";
inline const std::string NonAscii = "Gr\xc3\xb6\xc3\x9f"
                                    "e \xe6\x97\xa5\xe6\x9c\xac.txt";

// The suite's own names that come out alike in a hierarchy (`alike`), names that differ only in
// case, one not ASCII, an empty file and folder, a symbolic link, and a folder ten levels down.
inline void WriteHardCases(const std::filesystem::path &source, std::vector<TSourceFile> alike) {
    alike.insert(alike.end(), {{"readme.txt", 11},
                               {"README.TXT", 12},
                               {NonAscii, 13},
                               {"Docs/Notes.txt", 1234},
                               {"empty.bin", 0},
                               {DeepFile, 7}});
    WriteSourceTree(source, alike);
    std::filesystem::create_directories(source / "Empty Folder");
#ifndef _WIN32
    std::filesystem::create_symlink("Docs/Notes.txt", source / "link");
#endif
}

// A sparse file of 4 GiB and one byte, its last byte 'Z', beside a small one.
constexpr uint64_t BigFileSize = (uint64_t(4) << 30) + 1;
inline void WriteBigFile(const std::filesystem::path &source) {
    std::ofstream(source / "small.txt") << "x";
    std::ofstream big(source / "big.bin", std::ios::binary);
    big.seekp(std::streamoff(BigFileSize - 1));
    big.put('Z');
}

inline std::string Shell(const std::string &command) {
    std::string out;
    EXPECT_TRUE(RunCommand(command, &out)) << command << "\n" << out;
    return out;
}

inline bool HaveIsoinfo() {
    std::string out;
    return RunCommand("command -v isoinfo", &out) && RunCommand("command -v xorriso", &out);
}

// Writes the generator's sectors to the file, leaving holes where they are all zero.
inline bool WriteImage(const TIsoLayout &layout, const std::filesystem::path &image,
                       std::string *error) {
    TIsoGenerator generator(layout);
    std::ofstream out(image, std::ios::binary | std::ios::trunc);
    std::vector<char> buffer(64 * 2048);
    const std::vector<char> zero(2048, 0);
    for (uint64_t at = 0; at < generator.SectorCount();) {
        const size_t got = generator.ReadSectors(at, buffer.data(), 64, error);
        if (got == 0)
            return false;
        for (size_t i = 0; i < got; ++i) {
            const char *sector = buffer.data() + i * 2048;
            if (std::equal(sector, sector + 2048, zero.data()))
                out.seekp(2048, std::ios::cur);
            else
                out.write(sector, 2048);
        }
        at += got;
    }
    out.seekp(0, std::ios::end);
    std::filesystem::resize_file(image, generator.SectorCount() * 2048);
    return true;
}

// A source folder, the tree and layout planned from it, and the image written from them.
struct TWriterJob {
    std::filesystem::path Source;
    std::filesystem::path Image;
    TFsNode Root;
    TIsoLayout Layout;
    std::string Error;

    explicit TWriterJob(const std::filesystem::path &dir)
        : Source(dir / "source"), Image(dir / "out.iso") {
        std::filesystem::create_directories(Source);
    }

    // The tree of the arguments (paths relative to Source, or "DEST=PATH"), planned.
    bool Plan(const std::vector<std::string> &arguments, TIsoOptions options = {}) {
        Root = {};
        Root.Modified = WriterClock;
        std::vector<std::string> full;
        for (const std::string &a : arguments) {
            const size_t eq = a.find('=');
            full.push_back(eq == std::string::npos
                               ? PathArgument(Source / PathFromUtf8(a))
                               : a.substr(0, eq + 1) +
                                     PathArgument(Source / PathFromUtf8(a.substr(eq + 1))));
        }
        if (options.Now == 0)
            options.Now = WriterClock;
        return AddHostPaths(Root, full, &Error) && PlanIsoLayout(Root, options, &Layout, &Error);
    }

    // Plans everything in the source folder into the disc's root, in name order.
    bool PlanSource(TIsoOptions options = {}) {
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(Source))
            names.push_back(PathArgument(e.path().filename()));
        std::sort(names.begin(), names.end()); // as a folder's entries are walked
        return Plan(names, options);
    }

    bool Make() { return WriteImage(Layout, Image, &Error); }

    std::string Isoinfo(const std::string &options) const {
        return Shell("isoinfo " + options + " -i '" + Image.string() + "' 2>&1");
    }
    std::string Xorriso(const std::string &action) const {
        return Shell("xorriso -indev '" + Image.string() + "' -find / -exec " + action +
                     " 2>/dev/null");
    }
};

class WriterTest : public ::testing::Test {
  protected:
    TWriterJob W{MakeTestDir("writer")};

    void SetUp() override {
        if (!HaveIsoinfo())
            GTEST_SKIP() << "isoinfo and xorriso are not installed (tools/install-deps.sh)";
    }
};
