// SUSP entries read back: each "XX", its length, version 1 and its fields, the little-endian
// half of both-endian fields taken (SUSP 1.12, RRIP 1.12 section 4).
#include "fs/rock_ridge_reader.h"

#include "fs/byte_order.h"

#include <chrono>
#include <cstring>

namespace {

// Decodes the system use bytes of a directory record into a TRockRidgeFacts. SystemUseOf finds the
// bytes, SuspIndicated yields the skip it needs for the other records, and DecodeSystemUse walks
// the entries and hands each to Take, which picks a decoder by tag. Names and link targets may run
// on over several entries and areas, so the facts also carry the decoding state, and a
// continuation area has to be decoded into the same facts object as the area that named it.
// Lengths are checked before the fields behind them are read.
constexpr size_t EntryHeader = 4;
// A record's identifier begins at this byte of the record (ECMA-119 9.1).
constexpr size_t IdentifierOffset = 33;

bool Is(const uint8_t *entry, const char *tag) {
    return entry[0] == uint8_t(tag[0]) && entry[1] == uint8_t(tag[1]);
}

// Entries that only Rock Ridge writes (and ER, which announces it).
bool IsRockRidgeEntry(const uint8_t *e) {
    for (const char *tag : {"RR", "PX", "PN", "SL", "NM", "CL", "PL", "RE", "TF", "SF", "ER"})
        if (Is(e, tag))
            return true;
    return false;
}

// Sets *ok on each call and returns 0 for a date or time out of range. Second 60 is accepted as a
// leap second and counts as the first second of the next minute.
int64_t UnixTime(int year, int month, int day, int hour, int minute, int second,
                 int8_t offsetQuarters, bool *ok) {
    using namespace std::chrono;
    const year_month_day ymd{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                             std::chrono::day{unsigned(day)}};
    *ok = ymd.ok() && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 &&
          second < 61;
    if (!*ok)
        return 0;
    const sys_seconds t = sys_days{ymd} + hours{hour} + minutes{minute} + seconds{second};
    // The offset counts quarter hours east of UTC, so it is subtracted: 12:00 with offset 4 is
    // 11:00 UTC.
    return t.time_since_epoch().count() - int64_t(offsetQuarters) * 15 * 60;
}

// Clears *ok on a byte that is no digit but never sets it, so one flag can gather several calls;
// the value means nothing once it is cleared.
int Digits(const uint8_t *p, int count, bool *ok) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            *ok = false;
        value = value * 10 + (p[i] - '0');
    }
    return value;
}

// A TF stamp: 7 bytes (years since 1900 ... seconds, offset) or 17 (digits and offset).
bool DecodeStamp(const uint8_t *p, bool longForm, int64_t *out) {
    bool ok = true;
    if (!longForm) {
        *out = UnixTime(1900 + p[0], p[1], p[2], p[3], p[4], p[5], int8_t(p[6]), &ok);
        return ok;
    }
    bool digits = true;
    const int year = Digits(p, 4, &digits), month = Digits(p + 4, 2, &digits),
              day = Digits(p + 6, 2, &digits), hour = Digits(p + 8, 2, &digits),
              minute = Digits(p + 10, 2, &digits), second = Digits(p + 12, 2, &digits);
    *out = UnixTime(year, month, day, hour, minute, second, int8_t(p[16]), &ok);
    return digits && ok;
}

void TakeTimes(const uint8_t *e, size_t length, TRockRidgeFacts *facts) {
    if (length < 5)
        return;
    const uint8_t flags = e[4];
    const bool longForm = (flags & 0x80) != 0;
    const size_t size = longForm ? 17 : 7;
    size_t at = 5;
    // Creation, modification, access, attributes, backup, expiration, effective: in that order,
    // each present when its bit is set.
    for (int bit = 0; bit < 7; ++bit) {
        if ((flags & (1u << bit)) == 0)
            continue;
        // A stamp cut off by the entry's end stops the reading, and a time taken before it stays.
        if (at + size > length)
            return;
        int64_t t = 0;
        // The other stamps matter only for their size: with flags 0x0E the modification time is
        // the first, at byte 5, but with 0x0F a 7-byte creation stamp moves it to byte 12.
        if (bit == 1 && DecodeStamp(e + at, longForm, &t)) {
            facts->HasTime = true;
            facts->Modified = t;
        }
        at += size;
    }
}

void TakeName(const uint8_t *e, size_t length, TRockRidgeFacts *facts) {
    if (length < 5 || facts->NameDone)
        return;
    const uint8_t flags = e[4];
    // Flags 0x02 and 0x04 stand for "." and "..", so such an entry adds no bytes, though it still
    // sets HasName.
    if ((flags & 0x06) == 0)
        facts->Name.append(reinterpret_cast<const char *>(e + 5), length - 5);
    facts->HasName = true;
    facts->NameOpen = (flags & 0x01) != 0;
    facts->NameDone = !facts->NameOpen;
}

// Components: flags (0x01 continues in the next one, 0x02 ".", 0x04 "..", 0x08 the root),
// length, bytes (RRIP 4.1.3.1).
void TakeLink(const uint8_t *e, size_t length, TRockRidgeFacts *facts) {
    if (length < 5 || facts->LinkDone)
        return;
    facts->HasLink = true;
    std::string &target = facts->LinkTarget;
    for (size_t at = 5; at + 2 <= length;) {
        const uint8_t flags = e[at], size = e[at + 1];
        // A component that runs past its entry is dropped with what follows it; the target keeps
        // the earlier ones.
        if (at + 2 + size > length)
            break;
        // The slash is written before a component, not after, as only then is it known whether one
        // follows. Root, "usr", "lib" give "/usr/lib", since the root turns LinkSeparate off; "ab"
        // with flag 0x01 and then "c" give "abc". Both flags live in the facts, so this also holds
        // across two SL entries.
        if (facts->LinkSeparate && !facts->LinkJoins)
            target += '/';
        if (flags & 0x08) {
            target += '/';
        } else if (flags & 0x02) {
            target += '.';
        } else if (flags & 0x04) {
            target += "..";
        } else {
            target.append(reinterpret_cast<const char *>(e + at + 2), size);
        }
        facts->LinkSeparate = (flags & 0x08) == 0;
        facts->LinkJoins = (flags & 0x01) != 0;
        at += 2 + size;
    }
    // The entry's own flag decides whether another SL follows; the components' flags only govern
    // the slashes.
    facts->LinkDone = (e[4] & 0x01) == 0;
}

void Take(const uint8_t *e, size_t length, TRockRidgeFacts *facts) {
    // The minimum lengths cover the header and the both-endian fields of 8 bytes each: four for PX
    // (4 + 32), one for CL (4 + 8). A shorter entry is ignored.
    if (Is(e, "PX") && length >= 36) {
        facts->HasMode = true;
        facts->Mode = GetLE32(e + 4);
    } else if (Is(e, "NM")) {
        TakeName(e, length, facts);
    } else if (Is(e, "SL")) {
        TakeLink(e, length, facts);
    } else if (Is(e, "TF")) {
        TakeTimes(e, length, facts);
    } else if (Is(e, "CL") && length >= 12) {
        facts->HasChildLink = true;
        facts->ChildSector = GetLE32(e + 4);
    } else if (Is(e, "RE")) {
        facts->Relocated = true;
    } else if (Is(e, "ZF")) {
        facts->Compressed = true;
    }
}

} // namespace

bool SystemUseOf(const TDirectoryRecord &record, size_t skip, const uint8_t **begin,
                 size_t *length) {
    // The identifier starts at an odd offset, so one of even length is padded: lengths 4 and 5
    // both end at byte 38, before `skip` is added.
    const size_t used =
        IdentifierOffset + record.IdentifierLength + (record.IdentifierLength % 2 == 0) + skip;
    if (record.Identifier == nullptr || used >= record.Length)
        return false;
    *begin = record.Identifier - IdentifierOffset + used;
    *length = record.Length - used;
    return true;
}

bool SuspIndicated(const uint8_t *systemUse, size_t length, size_t *skip) {
    if (length < 7 || !Is(systemUse, "SP") || systemUse[2] < 7 || systemUse[4] != 0xBE ||
        systemUse[5] != 0xEF)
        return false;
    *skip = systemUse[6];
    return true;
}

bool DecodeSystemUse(const uint8_t *bytes, size_t length, TRockRidgeFacts *facts, TSuspArea *next) {
    bool continued = false;
    for (size_t at = 0; at + EntryHeader <= length;) {
        const uint8_t *e = bytes + at;
        const size_t size = e[2];
        // A size below the header's, zero above all, would keep the loop from moving on properly,
        // so it ends the walk just as the terminator ST does.
        if (size < EntryHeader || at + size > length || Is(e, "ST"))
            break;
        // Only the first CE of an area is followed. It does not end the walk: entries after it in
        // the same area are still decoded, before the caller turns to *next.
        if (Is(e, "CE") && size >= 28 && !continued) {
            next->Sector = GetLE32(e + 4);
            next->Offset = GetLE32(e + 12);
            next->Length = GetLE32(e + 20);
            continued = true;
        } else {
            facts->RockRidge = facts->RockRidge || IsRockRidgeEntry(e);
            Take(e, size, facts);
        }
        at += size;
    }
    return continued;
}

bool CanBeCarried(const TRockRidgeFacts &facts) {
    // Without a PX the type counts as 0 and is accepted; devices, sockets and pipes have other
    // type bits and are refused.
    const uint32_t type = facts.HasMode ? facts.Mode & ModeTypeMask : 0;
    return !facts.Compressed &&
           (type == 0 || type == ModeDirectory || type == ModeFile || type == ModeLink);
}

std::u16string RockRidgeName(const std::string &bytes) {
    std::u16string name;
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.data());
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const uint8_t b = p[i];
        const size_t extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : 0;
        uint32_t c = b;
        // Lead bytes 0x80 to 0xC1 and those from 0xF5 are refused here, and i + extra < n keeps
        // the continuation bytes read below inside the string.
        bool valid = b < 0x80 || (extra > 0 && b < 0xF5 && i + extra < n);
        if (valid && extra > 0) {
            // The mask keeps the lead byte's payload, 5, 4 or 3 bits. For C3 A9 that is 3, then 3
            // << 6 | 0x29 = 0xE9.
            c = b & (0x3F >> extra);
            for (size_t k = 1; k <= extra && valid; ++k) {
                valid = (p[i + k] & 0xC0) == 0x80;
                c = c << 6 | (p[i + k] & 0x3F);
            }
            // Overlong forms, surrogates and values past Unicode are no valid UTF-8.
            const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
            valid = valid && c >= least[extra] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        }
        if (!valid) {
            name += char16_t(b);
            // Only this one byte is passed over, so a valid character right after it is still
            // decoded.
            ++i;
            continue;
        }
        // Past the 16-bit range a surrogate pair is needed: U+1F600 becomes D83D DE00.
        if (c >= 0x10000) {
            name += char16_t(0xD800 + ((c - 0x10000) >> 10));
            name += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            name += char16_t(c);
        }
        i += extra + 1;
    }
    return name;
}
