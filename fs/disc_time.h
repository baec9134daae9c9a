// The dates of the written file systems, from UTC seconds since 1970: ISO 9660's directory
// records (ECMA-119 9.1.5) and volume descriptors (8.4.26.1), Rock Ridge's TF entries in
// either form, and UDF's timestamps (ECMA-167 1/7.3). Each format holds what its fields can;
// a time outside them becomes the first or last instant they hold.
#pragma once
#include <cstdint>

struct TDiscTime {
    int Year = 1970;
    int Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
};

// Years since 1900 in a byte.
constexpr int RecordFirstYear = 1900, RecordLastYear = 2155;
// Four digits, or UDF's years 1 to 9999.
constexpr int LongFirstYear = 1, LongLastYear = 9999;

// The calendar fields of the time, or of the first instant of `firstYear` or the last of
// `lastYear` when it lies outside them.
TDiscTime DiscTime(int64_t unixTime, int firstYear, int lastYear);

// Whether a directory record (and the short form of a TF entry) holds the time as it is.
bool FitsRecordDate(int64_t unixTime);

// The 6 bytes of a directory record's date before its offset from UTC: years since 1900,
// month, day, hour, minute, second.
void RecordDate(int64_t unixTime, uint8_t date[6]);

// The 16 digits "YYYYMMDDHHMMSScc" of a descriptor's date and its offset from UTC, 0.
void VolumeDate(int64_t unixTime, char date[17]);

// A UDF timestamp in UTC: type and zone, year, month, day, hour, minute, second, and the
// fractions of a second, 0.
void UdfTimestamp(int64_t unixTime, uint8_t field[12]);
