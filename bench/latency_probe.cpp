// How late a thread that sleeps 1 ms at a time wakes up, over a given time: the machine's own
// limit on how steadily any program can feed a drive. run-bench.sh runs it, at a real-time
// priority where it may, beside the loaded 12x burn.
//
//   plivanto-latency-probe SECONDS
//
// Output: "probe_worst_ms W" and "probe_late_20ms N" (wake-ups more than 20 ms late).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: plivanto-latency-probe SECONDS\n");
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    auto end = Clock::now() + std::chrono::duration<double>(std::atof(argv[1]));
    double worst = 0;
    int late = 0;
    while (Clock::now() < end) {
        auto before = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - before).count() - 1;
        worst = ms > worst ? ms : worst;
        late += ms > 20 ? 1 : 0;
    }
    std::printf("probe_worst_ms %.1f\nprobe_late_20ms %d\n", worst, late);
    return 0;
}
