// LocalCalendar on Windows: localtime_s, whose arguments come the other way round.
#include "fs/local_calendar.h"

bool LocalCalendar(std::time_t moment, std::tm *fields) {
    return localtime_s(fields, &moment) == 0;
}
