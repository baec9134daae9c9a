// A session that a stopped burn left incomplete: finding it, and closing it.
#include "qrxZavBPro.h"

uint16_t TZavBurnerPro::GetIncompleteSession() {
    return JobRunning() ? 0 : IncompleteSession(*Dev);
}

std::string TZavBurnerPro::IncompleteSessionNote(uint16_t session) {
    return IncompleteSessionText(session);
}

TCloseResult TZavBurnerPro::CloseSession(bool finalize) {
    if (RefuseWhileJobRuns())
        return {TCloseOutcome::DriveInUse, 0, GetErrorText()};
    return CloseOpenSession(*Dev, finalize);
}
