// The erase job.
#include "qrxErase.h"

bool StartErase(TBurnContext &, TSCSIDevice &, bool, const TEraseDoneEvent &) { return true; }
