// UtcCalendar on Windows: gmtime_s, whose arguments come the other way round.
#include "scsi/utc_calendar.h"

bool UtcCalendar(std::time_t moment, std::tm *fields) { return gmtime_s(fields, &moment) == 0; }
