// Closing what a burn left open: a session whose writing stopped before its closing (the
// program killed, the machine switched off) is closed as a burn of the disc type closes it,
// which is what `wodim -fix` does for a CD.
#pragma once
#include "scsi/qrxSCSILib.h"

#include <cstdint>
#include <string>

enum class TCloseOutcome : uint8_t {
    Closed,         // the incomplete session is closed; the disc takes further sessions
    Finalized,      // the session (if any was open) and the disc are closed
    NothingToClose, // no incomplete session, and no finalizing asked for or possible
    NeedsASession,  // finalizing asked for a disc (CD, DVD-R) that closes only with a session
    LeftOpen,       // the drive took the commands but the session is still incomplete
    DriveLost,      // the drive vanished, or never became ready again
    DriveInUse,     // the system (a mounted disc) or another program holds the drive
};

struct TCloseResult {
    TCloseOutcome Outcome = TCloseOutcome::NothingToClose;
    uint16_t Session = 0; // the session that was incomplete, 0 when none was
    int OsError = 0;      // DriveInUse: the system's reason for the refused open
    std::string Error;    // DriveInUse: the one-line reason, given by the caller
};

// The number of the disc's incomplete last session, 0 when it has none (and on media
// without sessions).
uint16_t IncompleteSession(TSCSIDevice &dev);
// "session N is incomplete (...); `plivanto-cli close` closes it": what every refusal of a
// disc with an incomplete session says.
std::string IncompleteSessionText(uint16_t session);

// Closes the incomplete session of a disc written in sessions with the disc type's closing
// sequence; finalize closes the disc as well (an appendable one too). Holds the drive for
// itself while it closes; a drive that another holds is refused before anything is sent.
TCloseResult CloseOpenSession(TSCSIDevice &dev, bool finalize);
