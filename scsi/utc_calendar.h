// The calendar fields of a moment in UTC, from the C library's thread-safe call of each
// system (utc_calendar_posix.cpp, utc_calendar_windows.cpp).
#pragma once
#include <ctime>

// False when the C library cannot express the moment; the fields are then left as they were.
bool UtcCalendar(std::time_t moment, std::tm *fields);
