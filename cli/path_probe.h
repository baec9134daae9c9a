// What opening a path for reading finds, per system, without waiting on a FIFO or a device.
#pragma once
#include <string>

struct TPathProbe {
    int Error = 0;          // the errno value of the failed open; 0 when it opened
    bool Known = false;     // the kind below was read
    bool Directory = false; // a directory
    bool Image = false;     // a regular file, or a block device, which an image may be
};

TPathProbe ProbePath(const std::string &path);
