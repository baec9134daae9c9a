// Opening the drive that a --drive SPEC names: an index from `drives`, a device path, or
// virtual:MEDIUM:FILE; without a spec, the drive the window would select (the last one).
#pragma once
#include "component/qrxZavBPro.h"

#include <string>

enum class TOpenResult { Ok, Failed, BadUsage };

struct TDriveChoice {
    TOpenResult Result = TOpenResult::Ok;
    std::string Error; // one line for stderr when Result is not Ok
};

// Scans and selects the drive. On failure the error names the reason.
TDriveChoice OpenDrive(TZavBurnerPro &burner, const std::string &spec);
// Scans the drives. Fails, before the scan, when PLIVANTO_VIRTUAL_DRIVE names a virtual
// recorder that cannot be used: the scan would leave it out, and shift the indexes of the
// drives after it.
TDriveChoice ScanDrives(TZavBurnerPro &burner);
// "no drive found", with the reason the scan's own virtual recorder is not among them.
std::string NoDriveFound();

// The window's tidying of a display name: drops a single-digit "H:T:L," prefix and trims,
// then turns each pair of spaces into one in a single left-to-right pass.
std::string TidyDriveName(const std::string &name);
