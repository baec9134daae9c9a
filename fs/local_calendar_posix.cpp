// LocalCalendar on POSIX hosts: localtime_r.
#include "fs/local_calendar.h"

bool LocalCalendar(std::time_t moment, std::tm *fields) {
    return localtime_r(&moment, fields) != nullptr;
}
