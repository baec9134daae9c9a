// Classing a command's outcome from its delivery, target status and sense.
#include "wire/outcome.h"

namespace {
TOutcome ClassifySense(TSenseCode s) {
    // Tested before the key, so 05/04/01 comes out as BecomingReady and not Refused;
    // IsBecomingReady would also insist on key 2.
    if (IsNotReady(s))
        return s.Ascq == 0x01 ? TOutcome::BecomingReady : TOutcome::NotReady;
    switch (s.Key) {
    case 0x3: return TOutcome::MediumError;
    case 0x5:                           // ILLEGAL REQUEST
    case 0x7:                           // DATA PROTECT
    case 0x8: return TOutcome::Refused; // BLANK CHECK
    case 0x6: return TOutcome::UnitAttention;
    default: return TOutcome::Other;
    }
}
} // namespace

TOutcome ClassifyOutcome(bool delivered, uint8_t status, TSenseCode sense) {
    // Has to come first: an undelivered call can still hold the default status 0, which equals
    // StatusGood and would pass for success.
    if (!delivered)
        return TOutcome::ReachedNothing;
    if (status == StatusGood)
        return TOutcome::Good;
    if (status == StatusBusy)
        return TOutcome::Busy;
    return ClassifySense(sense);
}

TOutcome ClassifyOutcome(const TTransportCall &call) {
    // With SenseLength 0 the sense decodes to 00/00/00, which ends as Other unless the status is
    // GOOD or BUSY.
    return ClassifyOutcome(call.Delivered, call.ScsiStatus,
                           DecodeSense(call.Sense, call.SenseLength));
}
