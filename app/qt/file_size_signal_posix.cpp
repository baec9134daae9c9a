// The file-size limit's signal on POSIX systems.
#include "file_size_signal.h"

#include <csignal>

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }
