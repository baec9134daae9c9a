// `burn IMAGE`: the burn settings applied, the live progress display and the outcome.
#include "burn_command.h"

#include "component/speed_rules.h"
#include "error_notes.h"
#include "interrupt.h"
#include "progress_display.h"
#include "verify_command.h"
#include "wire/sense.h"

#include <chrono>
#include <iostream>

namespace {
using Clock = std::chrono::steady_clock;

TProgressSnapshot Snapshot(TZavBurnerPro &burner) {
    const TSCSIDevice &dev = burner.Device();
    TProgressSnapshot s;
    SetPhase(s, burner.GetState(), bsWriting);
    s.DoneSectors = burner.GetWrittenSectors();
    s.TotalSectors = burner.GetTotalSectors();
    s.SpeedKBs = burner.GetWriteSpeed();
    s.UnitKBs = SpeedUnit(dev.DiscType);
    s.BufferLength = dev.BufferLength;
    s.BufferFree = dev.BufferFree;
    return s;
}

void ReportOutcome(TZavBurnerPro &burner, bool failed, Clock::duration elapsed) {
    const TBurnContext &ctx = burner.Context();
    TSenseCode sense = ctx.FailedSense;
    if (failed)
        std::cerr << "Write done with error (" << burner.GetErrorText() << ").\n";
    else
        std::cout << "Write done.\n";
    double seconds = std::chrono::duration<double>(elapsed).count();
    double bytes = double(ctx.WrittenSectors.load()) * 2048;
    if (seconds > 0)
        std::cout << "Average speed: "
                  << FormatSpeed(bytes / seconds, SpeedUnit(burner.Device().DiscType)) << '\n';
    if (int fill = ctx.MinBufferFill; fill >= 0)
        std::cout << "Min drive buffer fill was " << fill << "%\n";
    if (!failed)
        return;
    if (std::string note = HostFailureNote(burner, true); !note.empty())
        PrintNote(note);
    else if (sense.Asc != 0)
        std::cerr << ExplainSense(sense.Key, sense.Asc, sense.Ascq) << '\n';
}

// Writes the image; True when the burn succeeded.
bool Write(TZavBurnerPro &burner, const std::string &image) {
    bool done = false, failed = false;
    burner.OnWriteDone = [&](void *, uint8_t, bool writeFailed) {
        done = true;
        failed = writeFailed;
    };
    TInterruptGuard interrupt(burner);
    if (!burner.BurnISOImage(image)) {
        std::cerr << "Write ISO image failed.\nError: " << burner.GetErrorText() << '\n';
        PrintNote(ImageOpenNote(image));
        return false;
    }
    auto start = Clock::now();
    std::cout << "Writing ISO image to disc ... " << std::endl;
    RunJobLoop(burner, done, [&] { return Snapshot(burner); });
    ReportOutcome(burner, failed, Clock::now() - start);
    return !failed;
}
} // namespace

int RunBurn(TZavBurnerPro &burner, const TBurnOptions &options) {
    ApplyWriteSpeed(burner, options.SpeedMultiple);
    if (!Write(burner, options.Image))
        return 1;
    return options.Verify ? RunVerify(burner, options.Image) : 0;
}
