// A session that a stopped burn left incomplete: finding it, and closing it.
#include "qrxZavBPro.h"

#include "engine/burn_checks.h"

uint16_t TZavBurnerPro::GetIncompleteSession() {
    return JobRunning() ? 0 : IncompleteSession(*Dev);
}

std::string TZavBurnerPro::IncompleteSessionNote(uint16_t session) {
    return IncompleteSessionText(session);
}

TCloseResult TZavBurnerPro::CloseSession(bool finalize) {
    if (RefuseWhileJobRuns())
        return {TCloseOutcome::DriveInUse, 0, 0, GetErrorText()};
    TCloseResult result = CloseOpenSession(*Dev, finalize);
    if (result.Outcome == TCloseOutcome::DriveInUse)
        result.Error = DriveInUseText(result.OsError);
    return result;
}
