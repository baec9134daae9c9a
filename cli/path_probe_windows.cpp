// Probing a path on Windows (in the ANSI code page). A directory cannot be opened as a file
// there, so its kind is read first.
#include "path_probe.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

TPathProbe ProbePath(const std::string &path) {
    TPathProbe probe;
    struct _stat64 st {};
    if (_stat64(path.c_str(), &st) != 0) {
        probe.Error = errno;
        return probe;
    }
    probe.Known = true;
    probe.Directory = (st.st_mode & _S_IFDIR) != 0;
    probe.Image = (st.st_mode & _S_IFREG) != 0;
    if (probe.Directory)
        return probe;
    if (std::FILE *f = std::fopen(path.c_str(), "rb"))
        std::fclose(f);
    else
        probe.Error = errno;
    return probe;
}
