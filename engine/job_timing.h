// Every fixed wait of the jobs, in one place. The product waits the given times; tests may
// scale them down so that retries and polls run quickly.
#pragma once
#include <chrono>

namespace waits {
// The waits for another thread are woken by it; these bound them, so that an abort, which
// wakes nobody, is seen within that time.
constexpr int WriterIdleMs = 10;   // writer with an empty cache
constexpr int ReaderFullMs = 20;   // reader with a full cache
constexpr int PollMs = 100;        // burn start, write retries, writer waiting for the reader
constexpr int NotReadyMs = 5000;   // drive "not ready" (ASC 04h)
constexpr int WriteRetries = 5000; // attempts per block on busy, not ready or no sense
// The longest a drive may answer "not ready" before a job gives up on it: well past the
// slowest full blank or format at the lowest speed, which takes hours on a large disc.
constexpr int NotReadyLimitMs = 6 * 60 * 60 * 1000;
// The longest a verify's read waits for a drive that is busy, becoming ready or reports a
// unit attention: well past a disc's spin-up after a load or a close.
constexpr int ReadReadyLimitMs = 2 * 60 * 1000;
// The longest a drive may answer "not ready" while it closes a disc: well past the slowest
// close, a drive that pads a whole DVD at the lowest speed before it finalizes it.
constexpr int ClosingLimitMs = 2 * 60 * 60 * 1000;
} // namespace waits

// Sleeps ms milliseconds times the scale (at least 1 ms when ms is not 0).
void JobSleep(int ms);
// ms milliseconds times the scale, for a timed wait on a condition.
std::chrono::microseconds JobWaitTime(int ms);
// 1.0 in the product; tests set a smaller factor before starting a job.
void SetJobTimeScale(double scale);
double JobTimeScale();
