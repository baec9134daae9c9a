// `burn IMAGE`: the burn settings applied, the live progress display and the outcome.
#include "burn_command.h"

#include "component/speed_rules.h"
#include "digest_output.h"
#include "error_notes.h"
#include "interrupt.h"
#include "progress_display.h"
#include "verify_command.h"

#include <iostream>

namespace {
// With the laser off the drive took the data and recorded none of it.
constexpr const char *TestWriteNote = "Test write: nothing was recorded on the disc.";

TProgressSnapshot Snapshot(TZavBurnerPro &burner) {
    TProgressSnapshot s;
    SetPhase(s, burner.GetState(), bsWriting);
    s.DoneSectors = burner.GetWrittenSectors();
    s.TotalSectors = burner.GetTotalSectors();
    s.SpeedKBs = burner.GetWriteSpeed();
    s.UnitKBs = SpeedUnit(burner.GetStoredDiscType());
    s.BufferLength = burner.GetBufferLength();
    s.BufferFree = burner.GetBufferFree();
    return s;
}

// The average speed is the writing's, from the first WRITE until the drive had written out
// its buffer; preparing and closing the disc are not part of it.
void ReportOutcome(TZavBurnerPro &burner, bool failed) {
    if (failed)
        std::cerr << "Write done with error (" << burner.GetErrorText() << ").\n";
    else
        std::cout << "Write done.\n";
    if (!failed && burner.GetTestWrite())
        std::cout << TestWriteNote << '\n';
    TBurnFigures figures = burner.GetBurnFigures();
    if (figures.Seconds > 0)
        std::cout << "Average speed: "
                  << FormatSpeed(figures.BytesPerSecond(), SpeedUnit(burner.GetStoredDiscType()))
                  << '\n';
    if (figures.MinBufferFill >= 0)
        std::cout << "Min drive buffer fill was " << figures.MinBufferFill << "%\n";
    if (!failed)
        return;
    if (std::string note = HostFailureNote(burner, true); !note.empty())
        PrintNote(note);
    else if (std::string sense = burner.GetFailedSenseText(); !sense.empty())
        std::cerr << sense << '\n';
}

// Writes the image; True when the burn succeeded.
bool Write(TZavBurnerPro &burner, const std::string &image) {
    return RunWriteJob(
        burner, [&] { return burner.BurnISOImage(image); }, "ISO image", ImageOpenNote(image));
}
} // namespace

bool RunWriteJob(TZavBurnerPro &burner, const std::function<bool()> &start, const std::string &what,
                 const std::string &startNote) {
    bool done = false, failed = false;
    burner.OnWriteDone = [&](void *, uint8_t, bool writeFailed) {
        done = true;
        failed = writeFailed;
    };
    TInterruptGuard interrupt(burner);
    if (!start()) {
        std::cerr << "Write " << what << " failed.\nError: " << burner.GetErrorText() << '\n';
        PrintNote(startNote);
        return false;
    }
    std::cout << "Writing " << what << " to disc ... " << std::endl;
    RunJobLoop(burner, done, [&] { return Snapshot(burner); });
    ReportOutcome(burner, failed);
    if (!failed)
        PrintImageDigest(burner);
    return !failed;
}

int RunBurn(TZavBurnerPro &burner, const TBurnOptions &options) {
    ApplyWriteSpeed(burner, options.SpeedMultiple);
    if (!Write(burner, options.Image))
        return 1;
    if (!options.Sha256File.empty() &&
        !WriteSha256File(options.Sha256File, burner.GetImageSha256(), options.Image))
        return 1;
    if (!options.Verify)
        return 0;
    TVerifyOptions verify;
    verify.Image = options.Image;
    return RunVerify(burner, verify);
}
