// The disc read: copies the disc up to the end of a session (or every recorded sector) into
// an image file on a thread of its own, keeps the map of what could not be read beside it,
// and reports the end with message 1128.
#pragma once
#include "burn_context.h"
#include "scsi/qrxSCSILib.h"

#include <string>

struct TDiscReadRequest {
    std::string Output;
    int Session = 0;    // 0: the last one
    bool Whole = false; // every sector from 0 to the last recorded one instead of a session
    int Retries = 3;    // further reads of a sector that failed alone
    bool Resume = false;
    bool Force = false; // an existing Output may be replaced
};

// Where the map of a read into output lies.
std::string RescueMapPath(const std::string &output);

// Starts the read; False, with the pending error saying why (beReadFailed), when the disc
// holds nothing to read, the output may not be written or no map fits a resume.
// Unreadable sectors do not fail the read: they are written as zeros and counted in
// UnreadableSectors, and the map stays beside the output; a map of a read that got every
// sector is removed.
bool StartDiscRead(TBurnContext &ctx, TSCSIDevice &dev, const TDiscReadRequest &request,
                   const TReadDoneEvent &handler);
