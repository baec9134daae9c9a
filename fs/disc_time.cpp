// One calendar for every date the writer records.
#include "fs/disc_time.h"

#include "fs/byte_order.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// The result is negative for years before 1970. Callers also pass the year after their last one,
// so 10000 has to work here too.
int64_t FirstInstant(int year) {
    using namespace std::chrono;
    return sys_seconds{sys_days{std::chrono::year{year} / January / 1}}.time_since_epoch().count();
}

} // namespace

TDiscTime DiscTime(int64_t unixTime, int firstYear, int lastYear) {
    using namespace std::chrono;
    // One second before the next year starts is 23:59:59 on December 31 of lastYear, the latest
    // instant returned.
    const int64_t t = std::clamp(unixTime, FirstInstant(firstYear), FirstInstant(lastYear + 1) - 1);
    const sys_seconds at{seconds{t}};
    // floor rounds towards the past, so -1 gives 1969-12-31 and 23:59:59; truncation would give
    // 1970-01-01 and a negative time of day.
    const sys_days day = floor<days>(at);
    const year_month_day ymd{day};
    const hh_mm_ss hms{at - day};
    TDiscTime out;
    out.Year = int(ymd.year());
    out.Month = int(unsigned(ymd.month()));
    out.Day = int(unsigned(ymd.day()));
    out.Hour = int(hms.hours().count());
    out.Minute = int(hms.minutes().count());
    out.Second = int(hms.seconds().count());
    return out;
}

// Uses the same bounds as the clamp in RecordDate, so true means that RecordDate stores the time
// unchanged.
bool FitsRecordDate(int64_t unixTime) {
    return unixTime >= FirstInstant(RecordFirstYear) && unixTime < FirstInstant(RecordLastYear + 1);
}

void RecordDate(int64_t unixTime, uint8_t date[6]) {
    const TDiscTime t = DiscTime(unixTime, RecordFirstYear, RecordLastYear);
    // The clamp to 1900 through 2155 keeps the year's offset within 0 to 255, so the byte cast
    // loses nothing.
    const int fields[6] = {t.Year - 1900, t.Month, t.Day, t.Hour, t.Minute, t.Second};
    for (int i = 0; i < 6; ++i)
        date[i] = uint8_t(fields[i]);
}

void VolumeDate(int64_t unixTime, char date[17]) {
    const TDiscTime t = DiscTime(unixTime, LongFirstYear, LongLastYear);
    const int fields[6] = {t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second};
    char *at = date;
    for (int i = 0; i < 6; ++i) {
        const int width = i == 0 ? 4 : 2;
        // Digits are filled from the right, which pads with zeros: month 7 becomes "07", year 1
        // "0001".
        for (int d = width - 1, value = fields[i]; d >= 0; --d, value /= 10)
            at[d] = char('0' + value % 10);
        at += width;
    }
    at[0] = at[1] = '0'; // hundredths
    date[16] = 0;        // UTC
}

void UdfTimestamp(int64_t unixTime, uint8_t field[12]) {
    const TDiscTime t = DiscTime(unixTime, LongFirstYear, LongLastYear);
    // Bytes 9 to 11, the fractions, are not written again and stay 0.
    std::memset(field, 0, 12);
    PutLE16(field, 0x1000); // local time with an offset of 0 minutes: UTC
    PutLE16(field + 2, uint16_t(t.Year));
    const int fields[5] = {t.Month, t.Day, t.Hour, t.Minute, t.Second};
    for (int i = 0; i < 5; ++i)
        field[4 + i] = uint8_t(fields[i]);
}
