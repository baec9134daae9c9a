// Big-endian fields of CDBs, parameter lists and replies (all MMC fields are big-endian).
#pragma once
#include <cstdint>

// Builds and splits fields byte by byte, so p needs no alignment and the host's byte order does
// not matter: 0x1234 is stored as 0x12, 0x34.
inline uint16_t GetBE16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t GetBE24(const uint8_t *p) { return uint32_t(p[0]) << 16 | p[1] << 8 | p[2]; }
inline uint32_t GetBE32(const uint8_t *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void PutBE16(uint8_t *p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
// The top 8 bits of v are dropped: 0x01020304 is stored as 02 03 04.
inline void PutBE24(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v >> 16);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v);
}
inline void PutBE32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
