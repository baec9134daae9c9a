// `burn IMAGE`: the burn settings applied, the live progress display and the outcome.
#include "burn_command.h"

#include "component/speed_rules.h"
#include "digest_output.h"
#include "error_notes.h"
#include "interrupt.h"
#include "json_output.h"
#include "progress_display.h"
#include "verify_command.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <iostream>

namespace {
// With the laser off the drive took the data and recorded none of it.
constexpr const char *TestWriteNote = "Test write: nothing was recorded on the disc.";

// The burn's figures and the sense that ended it, for the result of --json.
void AddToResult(TZavBurnerPro &burner, const TBurnFigures &figures) {
    TJson &result = JsonResult();
    result["test_write"] = burner.GetTestWrite();
    result["average_speed_kbs"] =
        figures.Seconds > 0 ? TJson(std::lround(figures.BytesPerSecond() / 1024)) : TJson();
    result["min_buffer_fill"] = figures.MinBufferFill >= 0 ? TJson(figures.MinBufferFill) : TJson();
    const TSenseCode sense = burner.GetFailedSense();
    result["sense"] = sense.Key == 0 && sense.Asc == 0
                          ? TJson()
                          : TJson{{"key", sense.Key}, {"asc", sense.Asc}, {"ascq", sense.Ascq}};
}

// The average speed is the writing's, from the first WRITE until the drive had written out
// its buffer; preparing and closing the disc are not part of it.
void ReportOutcome(TZavBurnerPro &burner, bool failed) {
    if (failed) {
        // The text is the job's pending error: asked for once.
        const std::string error = burner.GetErrorText();
        std::cerr << "Write done with error (" << error << ").\n";
        SetJsonError(error);
    } else {
        std::cout << "Write done.\n";
    }
    if (!failed && burner.GetTestWrite())
        std::cout << TestWriteNote << '\n';
    TBurnFigures figures = burner.GetBurnFigures();
    AddToResult(burner, figures);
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
        // One line: the component's text, and what the program found out about it.
        const std::string error = burner.GetErrorText();
        std::cerr << "Write " << what << " failed: " << error
                  << (startNote.empty() ? "" : " (" + startNote + ")") << '\n';
        SetJsonError(startNote.empty() ? error : error + " (" + startNote + ")");
        return false;
    }
    std::cout << "Writing " << what << " to disc ... " << std::endl;
    RunJobLoop(burner, done, [&] { return WriteSnapshot(burner); });
    ReportOutcome(burner, failed);
    if (!failed)
        PrintImageDigest(burner);
    return !failed;
}

void ApplyBurnSpeed(TZavBurnerPro &burner, int multiple) {
    ApplyWriteSpeed(burner, multiple);
    if (multiple == 0)
        return;
    const uint8_t type = burner.GetDiscType();
    const uint16_t took = burner.GetCurrentWriteSpeed();
    const long tookMultiple = std::lround(took / SpeedUnit(type));
    if (took == 0 || tookMultiple == multiple)
        return;
    std::cerr << "plivanto-cli: --speed " << multiple << "x: the " << DiscTypeName(type)
              << " disc does not take it; the drive took " << tookMultiple << "x ("
              << GroupThousands(took) << " KB/s)\n";
}

int RunBurn(TZavBurnerPro &burner, const TBurnOptions &options) {
    ApplyBurnSpeed(burner, options.SpeedMultiple);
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
