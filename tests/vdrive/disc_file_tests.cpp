// The disc on the host: which files can hold it.
#include "files.h"
#include "raw_cdb_drive.h"
#include "test_dir.h"
#include "virtual_drive_address.h"

#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using vtest::TDrive;

namespace {

TEST(DiscFile, OnlyARegularFileOrNoneHoldsADisc) {
    fs::path dir = MakeTestDir();
    fs::create_directories(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", dir / "to-null");
    struct {
        const char *Medium;
        fs::path File;
    } refused[] = {{"dvd+rw", "/dev/null"},     {"cd-r", dir / "folder"},
                   {"bd-re", dir / "fifo"},     {"dvd-ram", dir / "to-null"},
                   {"dvd-rom", dir / "folder"}, {"dvd+rw", "/dev/zero"}};
    for (const auto &c : refused) {
        std::string spec = VirtualDriveAddress(c.Medium, c.File), error;
        EXPECT_EQ(vdrive::Attach(spec, &error), nullptr) << spec;
        EXPECT_NE(error.find("'" + c.File.string() + "' is not a regular file"), std::string::npos)
            << error;
        EXPECT_FALSE(fs::exists(c.File.string() + ".state")) << spec;
        vdrive::Forget(spec);
    }

    std::ofstream(dir / "disc.img").close();
    fs::create_symlink(dir / "disc.img", dir / "link.img");
    TDrive d("dvd+rw", dir / "link.img");
    ASSERT_TRUE(d.Write(0, 16, 0x5A).Good()) << "a link to a regular file is that file";
    EXPECT_EQ(fs::file_size(dir / "disc.img"), 16u * 2048);
}

} // namespace
