// A terminal on POSIX systems takes the sequence as it is.
#include "terminal.h"

#include <unistd.h>

bool StdoutRedrawsLines() { return isatty(STDOUT_FILENO) == 1; }
