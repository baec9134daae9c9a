#pragma once
#include "scsi/qrxSCSILib.h"

#include <ostream>

// `drives`: one line per drive of the table, the default one marked.
void PrintDrives(TSCSIDevice &dev, std::ostream &out);
// `info`: what the current drive and its disc are, one "key: value" line each.
void PrintInfo(TSCSIDevice &dev, std::ostream &out);
