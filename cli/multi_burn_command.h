// `burn IMAGE --drive A --drive B ...` and `burn-files` likewise: the source read once and
// burned to every drive at once, each with its own outcome, and a table of them at the end.
#pragma once
#include "burn_options.h"
#include "files_command.h"

#include <string>
#include <vector>

// Burns the image (files null) or the files to every drive, and reads each disc back when
// asked; the exit code: 0 only when every drive succeeded, 1 when one failed, 2 bad usage.
int RunMultiBurn(const std::vector<std::string> &drives, TBurnSettings &settings,
                 const TFilesSettings *files);
