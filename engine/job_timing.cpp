// The jobs' sleeps, scaled by a factor that tests shorten.
#include "job_timing.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::atomic<double> Scale{1.0};
}

void SetJobTimeScale(double scale) { Scale.store(scale); }
double JobTimeScale() { return Scale.load(); }

std::chrono::microseconds JobWaitTime(int ms) {
    auto us = static_cast<long long>(ms * 1000.0 * Scale.load());
    return std::chrono::microseconds(us < 1000 ? 1000 : us);
}

void JobSleep(int ms) {
    if (ms > 0)
        std::this_thread::sleep_for(JobWaitTime(ms));
}
