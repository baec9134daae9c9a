// The encoding of the program's narrow text (its arguments, the paths in them) on the way to
// the system's wide calls.
#pragma once

// On Windows the arguments come in the ANSI code page; the C library's conversions (which
// the file system library uses for paths) follow it only once the locale says so.
void UseSystemCodePage();
