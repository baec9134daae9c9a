#include "fs/file_prefetch.h"

#include "fs/host_files.h"

#include <algorithm>

namespace {
constexpr uint64_t SectorBytes = 2048;
constexpr uint64_t WindowSectors = 16384; // 32 MiB ahead of the reader
constexpr uint64_t PieceSectors = 512;    // asked for at a time, of a large file
} // namespace

TFilePrefetch::TFilePrefetch(const std::vector<TFileRun> &runs)
    : Runs(runs), Thread([this] { Run(); }) {}

TFilePrefetch::~TFilePrefetch() {
    {
        std::lock_guard<std::mutex> guard(Lock);
        Stopping = true;
    }
    Wake.notify_all();
    Thread.join();
}

void TFilePrefetch::Reached(uint32_t sector) {
    if (ReadAt.exchange(sector) / PieceSectors != sector / PieceSectors)
        Wake.notify_all();
}

// False once the generator is gone.
bool TFilePrefetch::WaitForRoom(uint64_t ahead) {
    std::unique_lock<std::mutex> lock(Lock);
    Wake.wait(lock, [&] { return Stopping || ahead < ReadAt + WindowSectors; });
    return !Stopping;
}

void TFilePrefetch::Run() {
    for (const TFileRun &run : Runs) {
        for (uint64_t done = 0; done < run.Sectors;) {
            const uint64_t at = run.First + done;
            if (!WaitForRoom(at))
                return;
            // A part the reader has passed already is not asked for.
            const uint64_t passed = ReadAt > at ? ReadAt - at : 0;
            const uint64_t n = std::min(PieceSectors, run.Sectors - done);
            if (passed < n)
                PrefetchHostFile(run.Node->HostPath, (done + passed) * SectorBytes,
                                 (n - passed) * SectorBytes);
            done += n;
        }
    }
}
