// Windows has no SIGXFSZ: a write past a limit fails with an error of its own.
#include "file_size_signal.h"

void IgnoreFileSizeSignal() {}
