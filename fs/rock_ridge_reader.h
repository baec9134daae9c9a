// Rock Ridge (RRIP 1.10 and 1.12) as the session import reads it: the SUSP entries of a
// directory record's system use field and of its continuation areas, decoded from disc bytes
// that are trusted in nothing.
#pragma once
#include "fs/iso9660_records.h"

#include <cstddef>
#include <cstdint>
#include <string>

// What one directory record's entries say. A fact that no entry gives keeps its Has flag off.
struct TRockRidgeFacts {
    bool HasName = false;
    std::string Name; // NM bytes, as recorded (UTF-8 on discs of today)
    bool HasMode = false;
    uint32_t Mode = 0; // PX: the type bits and the permission bits
    bool HasLink = false;
    std::string LinkTarget; // SL components joined with "/"
    bool HasTime = false;
    int64_t Modified = 0; // TF's modification time, UTC seconds since 1970
    // CL: the record stands for a directory moved to this sector; RE: this directory record is
    // such a moved one, and is reached through its CL.
    bool HasChildLink = false;
    uint32_t ChildSector = 0;
    bool Relocated = false;
    bool RockRidge = false;  // any Rock Ridge entry, or ER
    bool Compressed = false; // ZF: the extent holds the data compressed (zisofs)

    // The decoding state that runs on into the next entry or continuation area.
    bool NameOpen = false;     // the last NM continues
    bool NameDone = false;     // an NM ended; later ones are ignored
    bool LinkJoins = false;    // the last SL component continues in the next one
    bool LinkSeparate = false; // a "/" goes before the next component
    bool LinkDone = false;     // an SL ended; later ones are ignored
};

// A continuation area (CE): the rest of a record's entries.
struct TSuspArea {
    uint32_t Sector = 0;
    uint32_t Offset = 0;
    uint32_t Length = 0;
};

// The mode's type bits (POSIX).
constexpr uint32_t ModeTypeMask = 0170000;
constexpr uint32_t ModeDirectory = 0040000;
constexpr uint32_t ModeFile = 0100000;
constexpr uint32_t ModeLink = 0120000;

// Where a record's system use field lies: after the identifier and its padding byte, to the
// record's end; `skip` more bytes are passed over as SP announced. False when nothing is there.
bool SystemUseOf(const TDirectoryRecord &record, size_t skip, const uint8_t **begin,
                 size_t *length);

// Whether the system use of the root's "." record begins with SP (SUSP 5.3); *skip is its
// count of bytes to pass over in every other record.
bool SuspIndicated(const uint8_t *systemUse, size_t length, size_t *skip);

// Decodes the entries of a system use field or of a continuation area into the facts. Returns
// true with *next set when a CE names a further area; an entry that does not fit its area ends
// the decoding, keeping what came before it.
bool DecodeSystemUse(const uint8_t *bytes, size_t length, TRockRidgeFacts *facts, TSuspArea *next);

// Whether a new session can record the entry as these facts describe it: a folder, file or
// symbolic link whose data is stored as it is read.
bool CanBeCarried(const TRockRidgeFacts &facts);

// The recorded name bytes as a name: UTF-8, a byte that is not part of valid UTF-8 taken as
// the Latin-1 character of that value.
std::u16string RockRidgeName(const std::string &bytes);
