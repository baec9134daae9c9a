// Burn throughput through the engine and the virtual recorder, and how full the engine keeps
// the drive's buffer at a real recorder's speed.
//   build/bench/burn_bench [--benchmark_filter=...]
#include "component/qrxZavBPro.h"
#include "engine/job_timing.h"
#include "vdrive/vdrive.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
struct TBench {
    fs::path Dir = fs::temp_directory_path() / ("plivanto-bench-" + std::to_string(getpid()));
    fs::path Image = Dir / "image.iso";

    explicit TBench(size_t bytes) {
        fs::create_directories(Dir);
        std::ofstream out(Image, std::ios::binary);
        std::string block(65536, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = char(i * 31 % 251);
        for (size_t done = 0; done < bytes; done += block.size())
            out.write(block.data(), std::streamsize(std::min(block.size(), bytes - done)));
    }
    ~TBench() { fs::remove_all(Dir); }

    // Burns the image to a fresh disc; the seconds from the start of writing to the last
    // sector acknowledged, and the lowest buffer fill the job saw.
    double Burn(const std::string &medium, const vdrive::TOptions &options, int speedMultiple,
                int *minBufferFill) {
        std::string drive = "virtual:" + medium + ":" + (Dir / "disc.img").string();
        vdrive::Forget(drive);
        fs::remove(Dir / "disc.img");
        fs::remove(Dir / "disc.img.state");
        vdrive::Attach(drive, nullptr, options);
        setenv("PLIVANTO_VIRTUAL_DRIVE", drive.c_str(), 1);
        int owner = 0;
        TZavBurnerPro burner(&owner);
        burner.ScanDevices();
        burner.SelectDevice(0);
        burner.SetSpeed(0, uint16_t(speedMultiple * 1385));
        bool done = false;
        burner.OnWriteDone = [&](void *, uint8_t, bool) { done = true; };
        auto start = std::chrono::steady_clock::now();
        if (!burner.BurnISOImage(Image.string()))
            return -1;
        auto end = start;
        while (!done) {
            burner.MessageWindow()->WaitFor(std::chrono::milliseconds(1));
            burner.ProcessMessages();
            if (end == start && burner.GetWrittenSectors() == burner.GetTotalSectors())
                end = std::chrono::steady_clock::now();
        }
        *minBufferFill = burner.Context().MinBufferFill;
        vdrive::Forget(drive);
        return std::chrono::duration<double>(end - start).count();
    }
};

// The engine's own speed: a recorder that takes data as fast as it comes.
void BM_BurnUnthrottled(benchmark::State &state) {
    size_t bytes = size_t(state.range(0)) << 20;
    TBench bench(bytes);
    SetJobTimeScale(0.001);
    vdrive::TOptions options;
    options.Throttle = false;
    int fill = -1;
    for (auto _ : state)
        state.SetIterationTime(bench.Burn("bd-re", options, 0, &fill));
    SetJobTimeScale(1.0);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_BurnUnthrottled)->Arg(64)->Arg(256)->UseManualTime()->Unit(benchmark::kMillisecond);

// A DVD+RW at 4x (below its maximum, so the recorder runs at that speed): the buffer should
// stay near full from the first fill to the last block.
void BM_BufferAtDriveSpeed(benchmark::State &state) {
    size_t bytes = size_t(state.range(0)) << 20;
    TBench bench(bytes);
    vdrive::TOptions options;
    options.BufferBytes = 2u << 20;
    int fill = -1;
    for (auto _ : state)
        state.SetIterationTime(bench.Burn("dvd+rw", options, 4, &fill));
    state.counters["min_buffer_fill_pct"] = fill;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_BufferAtDriveSpeed)
    ->Arg(32)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
