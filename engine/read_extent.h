// Which sectors a disc read copies: a session's data track, or the whole recorded disc.
#pragma once
#include "scsi/qrxSCSILib.h"

#include <cstdint>
#include <string>

struct TReadExtent {
    uint32_t Start = 0;
    int64_t Sectors = 0;
};

// session 0 is the last one. A session's track ends where its ISO 9660 volume does when it
// holds one (padding, run-out and an overwritable disc's unused space are not the image's).
// False with the reason when the disc holds no such session or nothing recorded.
bool FindReadExtent(TSCSIDevice &dev, int session, bool whole, TReadExtent *extent,
                    std::string *why);
