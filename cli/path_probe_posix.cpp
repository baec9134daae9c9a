// Probing a path on POSIX systems: O_NONBLOCK so that a FIFO is not waited on.
#include "path_probe.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TPathProbe ProbePath(const std::string &path) {
    TPathProbe probe;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        probe.Error = errno;
        return probe;
    }
    struct stat st {};
    probe.Known = ::fstat(fd, &st) == 0;
    ::close(fd);
    probe.Directory = probe.Known && S_ISDIR(st.st_mode);
    probe.Image = probe.Known && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
    return probe;
}
