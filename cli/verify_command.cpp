// `verify`: the job with its progress line and the outcome in the window's words.
#include "verify_command.h"

#include "component/file_verify.h"

#include "component/speed_rules.h"
#include "error_notes.h"
#include "interrupt.h"
#include "progress_display.h"

#include <iostream>

namespace {
TProgressSnapshot Snapshot(TZavBurnerPro &burner, double unitKBs) {
    TProgressSnapshot s;
    SetPhase(s, burner.GetState(), bsVerifying);
    s.DoneSectors = burner.GetVerifiedSectors();
    s.TotalSectors = burner.GetVerifyTotalSectors();
    s.SpeedKBs = burner.GetVerifySpeed();
    s.UnitKBs = unitKBs;
    return s;
}
} // namespace

int RunVerify(TZavBurnerPro &burner, const std::string &image) {
    // Without an image the files of the disc's last session are read back, every one of them:
    // a session that gives none, or not all, fails before anything is read.
    std::string problem;
    if (image.empty() && !PrepareFileVerify(burner, 0, &problem)) {
        std::cerr << "Verifying done with error (" << problem << ").\n";
        if (burner.GetImportOutcome() != TImportOutcome::Imported)
            PrintNote("name the image to compare the disc with");
        return 1;
    }
    return RunVerifyJob(
        burner, [&] { return image.empty() ? burner.VerifyDisc() : burner.VerifyDisc(image); },
        image.empty() ? std::string() : ImageOpenNote(image));
}

int RunVerifyJob(TZavBurnerPro &burner, const std::function<bool()> &start,
                 const std::string &startNote) {
    bool done = false, failed = false;
    burner.OnVerifyDone = [&](void *, uint8_t, int, bool verifyFailed) {
        done = true;
        failed = verifyFailed;
    };
    TInterruptGuard interrupt(burner);
    double unit = SpeedUnit(burner.GetDiscType());
    std::cout << "Verifying disc ..." << std::endl;
    if (!start()) {
        std::cerr << "Verifying done with error (" << burner.GetErrorText() << ").\n";
        PrintNote(startNote);
        return 1;
    }
    RunJobLoop(burner, done, [&] { return Snapshot(burner, unit); });
    if (failed) {
        std::cerr << "Verifying done with error (" << burner.GetErrorText() << ").\n";
        PrintNote(HostFailureNote(burner, false));
        return 1;
    }
    std::cout << "Verifying done, all files okay.\n";
    return 0;
}
