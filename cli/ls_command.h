// `ls`: imports a session of the disc and lists the files and directories it holds.
#pragma once
#include "component/qrxZavBPro.h"

#include <string>

struct TLsOptions {
    int Session = 0; // 0: the last session that is not empty
    std::string Path = "\\";
};

// Imports the session and prints a line per entry below the directory that the path names,
// in the file table's order: its path from there (a directory's ends with a backslash), a
// tab, the size, a tab, the start sector ("-" for a directory). The exit code: 0, or 1 when
// the disc has no such session, no ISO 9660 file system in it, or no such directory, or when
// parts of the session's directory could not be read (they are named on stderr).
int RunLs(TZavBurnerPro &burner, const TLsOptions &options);
