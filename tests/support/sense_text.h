// A sense code as the device record keeps it (ASC in the high byte, ASCQ in the low one) and
// as the component's error text shows it.
#pragma once
#include "wire/sense.h"

#include <cstdint>
#include <string>

inline uint16_t SenseWord(TSenseCode code) { return uint16_t(code.Asc << 8 | code.Ascq); }

// "Hardware Error 12293" for ASC 30h, ASCQ 05h.
inline std::string HardwareErrorText(TSenseCode code) {
    return "Hardware Error " + std::to_string(SenseWord(code));
}
