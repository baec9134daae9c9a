// One table of times through every date the writer records: directory records, Rock Ridge's
// TF in its short and long forms, volume descriptors and UDF timestamps. Each holds what its
// fields can and clamps the rest to its first or last instant.
#include "fs/disc_time.h"
#include "fs/rock_ridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <limits>
#include <string>

namespace {

int64_t Utc(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
    using namespace std::chrono;
    const sys_days date{year{y} / month{mo} / day{d}};
    return (sys_seconds{date} + hours{h} + minutes{mi} + seconds{s}).time_since_epoch().count();
}

struct TDateCase {
    const char *Name;
    int64_t Time;
    const char *Record; // YYYYMMDDHHMMSS as the directory record holds it
    bool LongTf;        // TF needs its 17-byte form
    const char *Long;   // as a descriptor, the long TF form and UDF hold it
};

std::string Digits(const TDiscTime &t) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.Year, t.Month, t.Day, t.Hour,
                  t.Minute, t.Second);
    return text;
}

std::string RecordDigits(const uint8_t d[6]) {
    return Digits({1900 + d[0], d[1], d[2], d[3], d[4], d[5]});
}

std::string UdfDigits(const uint8_t f[12]) {
    return Digits({f[2] | f[3] << 8, f[4], f[5], f[6], f[7], f[8]});
}

constexpr int64_t Min = std::numeric_limits<int64_t>::min();
constexpr int64_t Max = std::numeric_limits<int64_t>::max();

TEST(DiscTime, EveryFormatHoldsWhatItCanAndClampsTheRest) {
    const TDateCase cases[] = {
        {"the Unix epoch is a time like any", 0, "19700101000000", false, "19700101000000"},
        {"before the epoch", -1, "19691231235959", false, "19691231235959"},
        {"before 1900", Utc(1899, 12, 31, 23, 59, 59), "19000101000000", true, "18991231235959"},
        {"the records' last instant", Utc(2155, 12, 31, 23, 59, 59), "21551231235959", false,
         "21551231235959"},
        {"past the records' range", Utc(2156, 1, 1), "21551231235959", true, "21560101000000"},
        {"2200", Utc(2200, 6, 15, 12, 34, 56), "21551231235959", true, "22000615123456"},
        {"the long forms' last instant", Utc(9999, 12, 31, 23, 59, 59), "21551231235959", true,
         "99991231235959"},
        {"past every range", Utc(10000, 1, 1), "21551231235959", true, "99991231235959"},
        {"the earliest time", Min, "19000101000000", true, "00010101000000"},
        {"the latest time", Max, "21551231235959", true, "99991231235959"},
    };
    for (const TDateCase &c : cases) {
        SCOPED_TRACE(c.Name);
        uint8_t record[6];
        RecordDate(c.Time, record);
        EXPECT_EQ(RecordDigits(record), c.Record);

        char volume[17];
        VolumeDate(c.Time, volume);
        EXPECT_EQ(std::string(volume, 17), std::string(c.Long) + "00" + std::string(1, '\0'));

        uint8_t udf[12];
        UdfTimestamp(c.Time, udf);
        EXPECT_EQ(udf[0] | udf[1] << 8, 0x1000) << "UTC";
        EXPECT_EQ(UdfDigits(udf), c.Long);

        // Modification, access and attribute change, each in the form the year needs.
        const TSuspEntry tf = TimeStamps(c.Time);
        const size_t stamp = c.LongTf ? 17 : 7;
        ASSERT_EQ(tf.size(), 5 + 3 * stamp);
        EXPECT_EQ(tf[4], c.LongTf ? 0x8E : 0x0E);
        for (size_t i = 0; i < 3; ++i) {
            const uint8_t *at = tf.data() + 5 + i * stamp;
            if (c.LongTf) {
                EXPECT_EQ(std::string(reinterpret_cast<const char *>(at), 17),
                          std::string(volume, 17));
            } else {
                EXPECT_EQ(RecordDigits(at), c.Record);
                EXPECT_EQ(at[6], 0) << "UTC";
            }
        }
    }
}

} // namespace
