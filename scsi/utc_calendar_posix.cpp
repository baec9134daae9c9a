// UtcCalendar on POSIX hosts: gmtime_r.
#include "scsi/utc_calendar.h"

bool UtcCalendar(std::time_t moment, std::tm *fields) {
    return gmtime_r(&moment, fields) != nullptr;
}
