// The verify job.
#include "qrxVerify.h"

bool StartVerify(TBurnContext &, TSCSIDevice &, const TVerifyDoneEvent &) { return true; }

bool StartImageVerify(TBurnContext &, TSCSIDevice &, const char *, const TVerifyDoneEvent &) {
    return true;
}
