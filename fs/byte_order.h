// The byte orders of disc-format fields: little-endian for UDF and El Torito, both orders side
// by side for ISO 9660 (ECMA-119 7.2.3, 7.3.3: the little-endian half first). The big-endian
// helpers are those of the drive commands.
#pragma once
#include "wire/bytes.h"

#include <cstdint>

inline uint16_t GetLE16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t GetLE32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void PutLE16(uint8_t *p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void PutLE32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> 8 * i);
}
inline void PutLE64(uint8_t *p, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> 8 * i);
}
inline void PutBoth16(uint8_t *p, uint16_t v) {
    PutLE16(p, v);
    PutBE16(p + 2, v);
}
inline void PutBoth32(uint8_t *p, uint32_t v) {
    PutLE32(p, v);
    PutBE32(p + 4, v);
}
