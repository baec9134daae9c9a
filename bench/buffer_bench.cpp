// Burns an image, or a folder as a data disc (as plivanto-cli burn-files does, with Joliet
// names), to a virtual BD-R that holds a real recorder's speed, and prints what the burn engine
// measured (the figures plivanto-cli reports) beside what the recorder saw in its buffer.
// bench/run-bench.sh and bench/run-data-bench.sh run it on an idle machine and under load.
//
//   plivanto-buffer-bench IMAGE|FOLDER DISC_FILE [SPEED_KBS [BUFFER_BYTES [CACHE_MIB]]]
//
// SPEED_KBS defaults to 53946 (BD 12x), BUFFER_BYTES to 4 MiB, CACHE_MIB to the product's 32.
// Output: one "name value" line per figure.
#include "component/qrxZavBPro.h"
#include "component/speed_rules.h"
#include "engine/burn_figures.h"
#include "vdrive/vdrive.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
int Usage() {
    std::fprintf(stderr, "usage: plivanto-buffer-bench IMAGE DISC_FILE [SPEED_KBS [BUFFER_BYTES "
                         "[CACHE_MIB]]]\n");
    return 2;
}

unsigned long Arg(int argc, char **argv, int i, unsigned long fallback) {
    return i < argc ? std::strtoul(argv[i], nullptr, 10) : fallback;
}
// The folder's layout is made before the burn starts, as plivanto-cli's "PREPARING" step.
bool Start(TZavBurnerPro &burner, const std::string &source) {
    if (std::filesystem::is_directory(source)) {
        burner.SetJolietFileSystem(true);
        if (!burner.PrepareFiles({source})) {
            std::fprintf(stderr, "cannot lay out %s: %s\n", source.c_str(),
                         burner.GetFilesError().c_str());
            return false;
        }
        ApplyWriteSpeed(burner, 0);
        if (burner.BurnFiles())
            return true;
    } else if (burner.BurnISOImage(source)) {
        return true;
    }
    std::fprintf(stderr, "burn refused: %s\n", burner.GetErrorText().c_str());
    return false;
}
} // namespace

int main(int argc, char **argv) {
    if (argc < 3)
        return Usage();
    std::string image = argv[1], disc = argv[2];
    vdrive::TOptions options;
    options.MaxWriteSpeedKBs = uint16_t(Arg(argc, argv, 3, 53946));
    options.BufferBytes = uint32_t(Arg(argc, argv, 4, 4u << 20));
    options.ThrottleTopSpeed = true;
    uint32_t cacheMiB = uint32_t(Arg(argc, argv, 5, 32));

    std::filesystem::remove(disc);
    std::filesystem::remove(disc + ".state");
    std::string spec = "virtual:bd-r:" + disc;
    std::string error;
    auto recorder = vdrive::Attach(spec, &error, options);
    if (!recorder) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    int owner = 0;
    TZavBurnerPro burner(&owner);
    bool malformed = false;
    if (!burner.SetScanVirtualDrive(spec, &error, &malformed) || !burner.ScanDevices() ||
        !burner.SelectDevice(0)) {
        std::fprintf(stderr, "cannot select %s: %s\n", spec.c_str(), error.c_str());
        return 1;
    }
    burner.SetCacheSize(cacheMiB);
    ApplyWriteSpeed(burner, 0); // the drive's top speed, as plivanto-cli burns by default
    bool done = false, failed = false;
    burner.OnWriteDone = [&](void *, uint8_t, bool writeFailed) {
        done = true;
        failed = writeFailed;
    };
    if (!Start(burner, image))
        return 1;
    while (!done) {
        burner.MessageWindow()->WaitFor(std::chrono::milliseconds(50));
        burner.ProcessMessages();
    }
    if (failed) {
        std::fprintf(stderr, "burn failed: %s\n", burner.GetErrorText().c_str());
        return 1;
    }
    TBurnFigures engine = BurnFigures(burner.Context());
    vdrive::TWriteStats drive = recorder->WriteStats();
    double emulated = options.MaxWriteSpeedKBs * 1000.0;
    std::printf("emulated_bytes_per_s %.0f\n", emulated);
    std::printf("engine_bytes_per_s %.0f\n", engine.BytesPerSecond());
    std::printf("engine_min_buffer_fill %d\n", engine.MinBufferFill);
    std::printf("drive_bytes_per_s %.0f\n",
                drive.Seconds > 0 ? double(drive.Bytes) / drive.Seconds : 0);
    std::printf("drive_min_buffer_fill %d\n", drive.MinFillPercent);
    std::printf("drive_underruns %u\n", drive.Underruns);
    return 0;
}
