// The writer at scale: a sparse file past 4 GiB in several extents, and a folder of twenty
// thousand files. Both take seconds; they are labelled slow.
#include "files.h"
#include "fs/iso9660_records.h"
#include "writer_fixture.h"

#include <fstream>
#include <iomanip>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class WriterSlow : public WriterTest {};

#ifndef _WIN32
TEST_F(WriterSlow, AFileOf4GiBAndOneByteTakesTwoExtents) {
    const uint64_t size = BigFileSize;
    WriteBigFile(W.Source);
    ASSERT_EQ(fs::file_size(W.Source / "big.bin"), size);
    ASSERT_TRUE(W.PlanSource()) << W.Error;
    ASSERT_TRUE(W.Make()) << W.Error;

    // Two extents of one file (xorriso gives the whole size on each), the first the largest
    // below 4 GiB, the second right behind it.
    const TFileRun *big = nullptr;
    for (const TFileRun &run : W.Layout.Files)
        if (run.Node->Size == size)
            big = &run;
    ASSERT_NE(big, nullptr);
    const std::string lba = W.Xorriso("report_lba");
    std::ostringstream first, second;
    first << "File data lba:  0 , " << std::setw(8) << big->First << " , " << std::setw(8)
          << 2097151 << " , " << size << " , '/big.bin'";
    second << "File data lba:  1 , " << std::setw(8) << big->First + 2097151 << " , "
           << std::setw(8) << 2 << " , " << size << " , '/big.bin'";
    EXPECT_NE(lba.find(first.str()), std::string::npos) << first.str() << "\n" << lba;
    EXPECT_NE(lba.find(second.str()), std::string::npos) << second.str() << "\n" << lba;
    EXPECT_NE(W.Isoinfo("-l -R").find("big.bin"), std::string::npos);

    // The last byte where the data ends.
    std::ifstream image(W.Image, std::ios::binary);
    image.seekg(std::streamoff(uint64_t(big->First) * 2048 + size - 1));
    EXPECT_EQ(image.get(), 'Z');
    EXPECT_EQ(image.get(), 0) << "the rest of the sector is zero";
    EXPECT_EQ(Shell("xorriso -indev '" + W.Image.string() + "' -lsdl /big.bin 2>/dev/null")
                      .find(std::to_string(size)) != std::string::npos,
              true);
}
#endif

TEST_F(WriterSlow, TwentyThousandFilesKeepTheirSizesAndUniqueNames) {
    std::vector<TSourceFile> files;
    for (int i = 0; i < 20000; ++i)
        files.push_back(
            {"Many/a rather long file name number " + std::to_string(i) + ".dat", i % 3000});
    WriteSourceTree(W.Source, files);
    ASSERT_TRUE(W.Plan({"Many"})) << W.Error;
    ASSERT_TRUE(W.Make()) << W.Error;

    ASSERT_EQ(W.Layout.Dirs.size(), 2u);
    std::set<std::string> ids;
    for (const TIsoEntry &e : W.Layout.Dirs[1].Entries)
        ids.insert(e.Id);
    EXPECT_EQ(ids.size(), 20000u);

    // xorriso sees every file by its own name with its size.
    const std::string lsdl = W.Xorriso("lsdl");
    for (int i = 0; i < 20000; i += 997) {
        std::ostringstream line;
        line << " " << i % 3000 << " ";
        const std::string name =
            "'/Many/a rather long file name number " + std::to_string(i) + ".dat'";
        const size_t at = lsdl.find(name);
        ASSERT_NE(at, std::string::npos) << name;
        const std::string row = lsdl.substr(lsdl.rfind('\n', at) + 1, at - lsdl.rfind('\n', at));
        EXPECT_NE(row.find(line.str()), std::string::npos) << row;
    }
    const std::string plain = W.Isoinfo("-l");
    size_t count = 0;
    for (size_t at = plain.find(".DAT;1"); at != std::string::npos;
         at = plain.find(".DAT;1", at + 1))
        ++count;
    EXPECT_EQ(count, 20000u);
}

} // namespace
