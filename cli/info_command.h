// `drives`, `info` and `speeds`: listings of the drives, the current disc and its speeds.
#pragma once
#include "component/qrxZavBPro.h"

#include "json_output.h"

#include <ostream>

// `drives`: one line per drive, the default one marked with *.
void PrintDrives(TZavBurnerPro &burner, std::ostream &out);
// `info`: what the current drive and its disc are, one "key: value" line each (a line per
// session).
void PrintInfo(TZavBurnerPro &burner, std::ostream &out);
// `speeds`: the speed list the window offers, one entry a line.
void PrintSpeeds(TZavBurnerPro &burner, std::ostream &out);

// The same as objects of --json: "drives", "info" and "speeds".
TJson DrivesJson(TZavBurnerPro &burner);
TJson InfoJson(TZavBurnerPro &burner);
TJson SpeedsJson(TZavBurnerPro &burner);
