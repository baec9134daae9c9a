// `burn IMAGE`: the burn settings applied, the live progress display and the outcome.
#include "burn_command.h"

#include "component/speed_rules.h"
#include "interrupt.h"
#include "progress_line.h"
#include "wire/sense.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

// A live line on a terminal; otherwise a plain line every quarter of a minute and at every
// change of phase.
class TProgressDisplay {
  public:
    TProgressDisplay() : Terminal(isatty(STDOUT_FILENO) == 1) {}

    void Update(TZavBurnerPro &burner) {
        auto now = Clock::now();
        std::string label = StateLabel(burner.GetState());
        bool phaseChanged = label != LastLabel;
        auto interval = Terminal ? std::chrono::milliseconds(200) : std::chrono::seconds(15);
        if (!phaseChanged && now - LastShown < interval)
            return;
        LastShown = now;
        LastLabel = label;
        std::string line = FormatProgress(Snapshot(burner, label));
        if (Terminal) {
            std::cout << '\r' << line << "\033[K" << std::flush;
            Dirty = true;
        } else {
            std::cout << line << std::endl;
        }
    }

    void Finish() {
        if (Dirty)
            std::cout << '\n';
        Dirty = false;
    }

  private:
    static TProgressSnapshot Snapshot(TZavBurnerPro &burner, const std::string &label) {
        const TSCSIDevice &dev = burner.Device();
        TProgressSnapshot s;
        s.StateLabel = label;
        s.DoneSectors = burner.GetWrittenSectors();
        s.TotalSectors = burner.GetTotalSectors();
        s.SpeedKBs = burner.GetWriteSpeed();
        s.UnitKBs = SpeedUnit(dev.DiscType);
        s.BufferLength = dev.BufferLength;
        s.BufferFree = dev.BufferFree;
        return s;
    }

    bool Terminal;
    bool Dirty = false;
    Clock::time_point LastShown{};
    std::string LastLabel;
};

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
    if (failed && sense.Asc != 0)
        std::cerr << ExplainSense(sense.Key, sense.Asc, sense.Ascq) << '\n';
}
} // namespace

int RunBurn(TZavBurnerPro &burner, const TBurnOptions &options) {
    ApplyWriteSpeed(burner, options.SpeedMultiple);
    bool done = false, failed = false;
    burner.OnWriteDone = [&](void *, uint8_t, bool writeFailed) {
        done = true;
        failed = writeFailed;
    };
    TInterruptGuard interrupt(burner);
    if (!burner.BurnISOImage(options.Image)) {
        std::cerr << "Write ISO image failed.\nError: " << burner.GetErrorText() << '\n';
        return 1;
    }
    auto start = Clock::now();
    std::cout << "Writing ISO image to disc ... " << std::endl;
    TProgressDisplay progress;
    while (!done) {
        burner.MessageWindow()->WaitFor(std::chrono::milliseconds(50));
        burner.ProcessMessages();
        if (!done)
            progress.Update(burner);
    }
    progress.Finish();
    ReportOutcome(burner, failed, Clock::now() - start);
    return failed ? 1 : 0;
}
