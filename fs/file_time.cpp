// UTC file times (100 ns units since 1601) to local calendar fields.
#include "fs/file_time.h"
#include "fs/local_calendar.h"

#include <chrono>
#include <ctime>
#include <limits>

namespace {

// Ticks become Unix seconds, take on the zone's offset and are split into a day number and a
// second of that day, from which the fields are read. The offset is the gap between
// LocalCalendar's fields, read as if they were UTC, and the moment itself. It is 0 when no local
// calendar can be had, and no state is kept between calls.
constexpr int64_t SecondsPerDay = 86400;
constexpr int64_t TicksPerSecond = 10'000'000;
constexpr int64_t SecondsFrom1601To1970 = 11'644'473'600;

// Rounds down where / rounds towards zero: -1 second becomes day -1, whose second of day is then
// 86399, not day 0 with a negative rest.
int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t CivilSeconds(const std::tm &tm) {
    using namespace std::chrono;
    // tm counts years from 1900 and months from 0.
    const sys_days date{year{tm.tm_year + 1900} / month{static_cast<unsigned>(tm.tm_mon + 1)} /
                        day{static_cast<unsigned>(tm.tm_mday)}};
    return date.time_since_epoch().count() * SecondsPerDay + tm.tm_hour * 3600 + tm.tm_min * 60 +
           tm.tm_sec;
}

int64_t LocalOffsetSeconds(int64_t unixSeconds) {
    const auto t = static_cast<std::time_t>(unixSeconds);
    // A narrower time_t would turn the value into another moment, so such a time gets no offset.
    if (static_cast<int64_t>(t) != unixSeconds)
        return 0;
    std::tm local{};
    if (!LocalCalendar(t, &local))
        return 0;
    return CivilSeconds(local) - unixSeconds;
}

} // namespace

TSystemTime FileTimeToLocalTime(uint64_t fileTime) {
    using namespace std::chrono;
    if (fileTime > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return TSystemTime{};
    const int64_t ticks = static_cast<int64_t>(fileTime);
    const int64_t unixSeconds = ticks / TicksPerSecond - SecondsFrom1601To1970;
    const int64_t local = unixSeconds + LocalOffsetSeconds(unixSeconds);
    const int64_t dayNumber = FloorDiv(local, SecondsPerDay);
    const int64_t secondOfDay = local - dayNumber * SecondsPerDay;
    const sys_days date{days{static_cast<days::rep>(dayNumber)}};
    const year_month_day ymd{date};

    TSystemTime out{};
    out.Year = static_cast<uint16_t>(static_cast<int>(ymd.year()));
    out.Month = static_cast<uint16_t>(static_cast<unsigned>(ymd.month()));
    out.DayOfWeek = static_cast<uint16_t>(weekday{date}.c_encoding());
    out.Day = static_cast<uint16_t>(static_cast<unsigned>(ymd.day()));
    out.Hour = static_cast<uint16_t>(secondOfDay / 3600);
    out.Minute = static_cast<uint16_t>(secondOfDay / 60 % 60);
    out.Second = static_cast<uint16_t>(secondOfDay % 60);
    out.Milliseconds = static_cast<uint16_t>(ticks / 10'000 % 1000);
    return out;
}
