// State labels, pending error codes and the error text a job leaves.
#include "burn_status.h"

#include "burn_context.h"
#include "scsi/qrxSCSILib.h"

#include <cstdio>

namespace {
// clang-format off
constexpr const char *Labels[StateCount] = {
    " IDLE ",          " WRITING ",           " ERASING ",  " BACKGROUND FORMAT ",
    " CLOSING TRACK ", " CLOSING DISC ",      " PREPARING ", " ABORTING ",
    " IMPORTING SESSION ", " BURN ERROR: ABORTING ", " VERIFYING ", " GEN. SM. REF ",
};
// clang-format on
} // namespace

// A state of 12 or more gives an empty label instead of reading past the table.
const char *StateLabel(uint16_t state) { return state < StateCount ? Labels[state] : ""; }

void SetBurnError(TBurnContext &ctx, int32_t code, const std::string &detail) {
    // The text goes in before the code, so a thread that sees the code finds its text already
    // stored.
    ctx.ErrorDetail = detail;
    ctx.ErrorCode = code;
}

int32_t SenseErrorCode(TSenseCode sense) {
    // ASC 3A with ASCQ 01 gives 0x3A01 = 14849; an ASC of 0 counts as no cause, whatever the ASCQ.
    return sense.Asc ? int32_t(sense.Asc) << 8 | sense.Ascq : beNone;
}

bool KeepFirstError(TBurnContext &ctx, int32_t code) {
    int32_t none = beNone;
    // Compare and store are one atomic step, so of two threads failing together just one sets the
    // code.
    return code != beNone && ctx.ErrorCode.compare_exchange_strong(none, code);
}

void TakeJobCommand(TBurnContext &ctx) {
    BeginJobCommand(ctx);
    // Lowered so that the next job's command drops old aborts again; BeginJobCommand does nothing
    // while it is set.
    ctx.CommandGiven = false;
    ctx.ErrorCode = ctx.AbortRequested ? beAborted : beNone;
}

int32_t TakeErrorCode(TBurnContext &ctx, TSCSIDevice &dev) {
    // The exchange clears the code as it takes it. A job code wins, and the drive's sense code
    // then stays pending.
    if (int32_t code = ctx.ErrorCode.exchange(0))
        return code;
    return dev.LastSenseCode.exchange(0);
}

const char *BuildErrorText(TBurnContext &ctx, TSCSIDevice &dev) {
    int32_t code = TakeErrorCode(ctx, dev);
    const char *text = nullptr;
    switch (code) {
    case beNone: text = "Unknown/No Error!"; break;
    case beOpenFile: text = "Error opening file"; break;
    case beReadFile: text = "Error reading image file"; break;
    case beAborted: text = "Aborted by user"; break;
    case beDriveLost: text = "The drive could not be reached"; break;
    case beClosingTimedOut: text = "The drive stayed not ready while closing the disc"; break;
    case beEmptyImage: text = "The image is empty: there is nothing to write"; break;
    case beStayedBusy: text = "The drive stayed busy"; break;
    case beLeftOpen:
        text = "The drive did not close the track or session: the disc is left open";
        break;
    case beEmptyVerifyImage:
        text = "The image is empty: there is nothing to compare the disc with";
        break;
    default: break;
    }
    // Codes 20 to 29 without a fixed text show ErrorDetail, others their number, such as "Hardware
    // Error 14849". The next call overwrites the returned buffer.
    if (text)
        std::snprintf(dev.ErrorText, sizeof dev.ErrorText, "%s", text);
    else if (HasDetailText(code))
        std::snprintf(dev.ErrorText, sizeof dev.ErrorText, "%s", ctx.ErrorDetail.c_str());
    else
        std::snprintf(dev.ErrorText, sizeof dev.ErrorText, "Hardware Error %u", unsigned(code));
    return dev.ErrorText;
}
