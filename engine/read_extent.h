// Which sectors a disc read copies: a session's data track, or the whole recorded disc.
#pragma once
#include "scsi/qrxSCSILib.h"

#include <cstdint>
#include <string>
#include <vector>

// Sectors of the image from its start: what no track holds (the lead-out, lead-in and pre-gap
// between the sessions of a CD), neither data nor damage. The image has zeros there.
struct TSectorGap {
    int64_t Start = 0;
    int64_t Count = 0;
    bool operator==(const TSectorGap &) const = default;
};

struct TReadExtent {
    uint32_t Start = 0;
    int64_t Sectors = 0;
    std::vector<TSectorGap> Gaps; // in order
    // A later session's volume descriptors (sector 16 of the session on), which the image
    // carries at its sector 16 in place of the first session's, so that readers of the image
    // find the last session as a drive's multi-session reader does; empty for session 1.
    std::vector<uint8_t> Descriptors;
};

// session 0 is the last one. A session is read from sector 0 to its end, with the sessions
// before it in place, as a reader mounts it (its directories point into them); its end is
// where its ISO 9660 volume ends when it holds one (padding, run-out and an overwritable
// disc's unused space are not the image's), else its first track's. whole: every recorded
// sector. The image of a later session carries that session's volume descriptors at sector
// 16. False with the reason when the disc holds no such session or nothing recorded.
bool FindReadExtent(TSCSIDevice &dev, int session, bool whole, TReadExtent *extent,
                    std::string *why);
