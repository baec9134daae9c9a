// Conversion of a UTC file time (100 ns units since 1601-01-01) to local calendar fields.
#pragma once
#include "fs/qrxTreeTypes.h"

#include <cstdint>

// The local time zone's offset of that moment applies (daylight saving included) when the C
// library can tell it; otherwise the time stays UTC. Times beyond the signed 64-bit range
// give all fields 0, as Windows refuses them.
TSystemTime FileTimeToLocalTime(uint64_t fileTime);
