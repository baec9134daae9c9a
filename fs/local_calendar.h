// The calendar fields of a moment in the local time zone, from the C library's thread-safe
// call of each system (local_calendar_posix.cpp, local_calendar_windows.cpp).
#pragma once
#include <ctime>

// False when the C library cannot express the moment.
bool LocalCalendar(std::time_t moment, std::tm *fields);
