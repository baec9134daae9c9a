// The one-line progress display of a burn.
#pragma once
#include <cstdint>
#include <string>

struct TProgressSnapshot {
    std::string StateLabel; // " WRITING "
    int64_t DoneSectors = 0;
    int64_t TotalSectors = 0;
    uint32_t SpeedKBs = 0;   // KB/s of 1024 bytes, as the component reports it
    double UnitKBs = 176.46; // single speed of the disc type, KB/s of 1000 bytes
    uint32_t BufferLength = 0;
    uint32_t BufferFree = 0;
    // A job without amounts to show (an erase) shows how long it has run instead.
    double ElapsedSeconds = -1;
    // Outside the transfer itself (preparing, aborting, closing) speed, buffer and time left
    // are stale; while the drive works on such a phase the line says how long it has.
    bool Transfer = true;
    bool Waiting = false;
    double WaitingSeconds = 0;
};

// "WRITING  12.50/700.00 MB  1.79%  5,432 KB/s (31.5x)  buffer 87%  ETA 2:09"; parts
// without data (speed, buffer, ETA) are left out. "CLOSING TRACK  700.00/700.00 MB  100.00%
// waiting for the drive 0:12" once the transfer has ended. "ERASING  1:05 elapsed" for an
// erase.
std::string FormatProgress(const TProgressSnapshot &s);
// "5,432 KB/s (31.5x)".
std::string FormatSpeed(double bytesPerSecond, double unitKBs);
