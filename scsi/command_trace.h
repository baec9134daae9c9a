// A line per command sent, for front ends that show what reaches the drive:
//   scsi: <name> <CDB bytes> <in|out|none> <transfer length> -> <good | check SK/ASC/ASCQ | failed>
// A command whose operation code the table does not know goes without a name.
#pragma once
#include "qrxSCSIDefs.h"

#include <string>

using TCommandTraceSink = void (*)(const char *line);

// Installs the sink (nullptr: no trace). Set it before commands run.
void SetCommandTraceSink(TCommandTraceSink sink);
std::string FormatCommandTrace(const TSCSIRequest &req, bool delivered);
void TraceCommand(const TSCSIRequest &req, bool delivered);
