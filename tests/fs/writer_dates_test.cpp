// File times at and beyond the edges of each format, read back by readers no one here wrote:
// xorriso takes Rock Ridge's TF, isoinfo the directory records, 7-Zip the UDF file entries.
#include "files.h"
#include "writer_fixture.h"

#include <chrono>

namespace fs = std::filesystem;

namespace {

TEST_F(WriterTest, TimesBeyondAFormatsRangeAreHeldOrClampedToItsLastInstant) {
    using namespace std::chrono;
    const auto utc = [](year_month_day day, hours h, minutes m, seconds s) {
        return (sys_seconds{sys_days{day}} + h + m + s).time_since_epoch().count();
    };
    WriteSourceTree(W.Source, {{"before.txt", 1, -1},
                               {"epoch.txt", 2},
                               {"y2156.txt", 3, utc(2156y / 3 / 4, 5h, 6min, 7s)},
                               {"y2200.txt", 4, utc(2200y / 6 / 15, 12h, 34min, 56s)}});
    // The source tree takes 0 for "now".
    fs::last_write_time(W.Source / "epoch.txt", file_clock::from_sys(sys_seconds{}));
    TIsoOptions options;
    options.Udf = true;
    ASSERT_TRUE(W.PlanSource(options)) << W.Error;
    ASSERT_TRUE(W.Make()) << W.Error;
    const std::string image = "'" + W.Image.string() + "'";

    const std::string rr =
        Shell("TZ=UTC xorriso -indev " + image + " -find / -type f -exec lsdl 2>/dev/null");
    for (const char *line : {"Dec 31  1969 '/before.txt'", "Jan  1  1970 '/epoch.txt'",
                             "Mar  4  2156 '/y2156.txt'", "Jun 15  2200 '/y2200.txt'"})
        EXPECT_NE(rr.find(line), std::string::npos) << line << "\n" << rr;

    // The date isoinfo shows before each name of the directory records.
    const std::string records = W.Isoinfo("-l");
    const auto dateOf = [&](const std::string &id) {
        const size_t at = records.find("]  " + id);
        const size_t open = records.rfind(" [", at);
        return at == std::string::npos ? "" : records.substr(open - 11, 11);
    };
    EXPECT_EQ(dateOf("BEFORE.TXT;1"), "Dec 31 1969") << records;
    EXPECT_EQ(dateOf("EPOCH.TXT;1"), "Jan  1 1970") << records;
    EXPECT_EQ(dateOf("Y2156.TXT;1"), "Dec 31 2155") << records;
    EXPECT_EQ(dateOf("Y2200.TXT;1"), "Dec 31 2155") << records;

    std::string udf;
    if (!RunCommand("command -v 7zz", &udf)) {
        ADD_FAILURE() << "7zz is not installed (tools/install-deps.sh)";
        return;
    }
    udf = Shell("TZ=UTC 7zz l -tudf -slt " + image);
    for (const char *time : {"Modified = 1969-12-31 23:59:59", "Modified = 1970-01-01 00:00:00",
                             "Modified = 2156-03-04 05:06:07", "Modified = 2200-06-15 12:34:56"})
        EXPECT_NE(udf.find(time), std::string::npos) << time << "\n" << udf;
}

} // namespace
