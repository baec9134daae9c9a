/*
 * Reads sectors back from the disc, sending the same READ (10) again while the drive gives a
 * passing answer. Both functions judge by the drive's last answer, so the failure text has to be
 * asked for before another command goes to that drive.
 */
#include "patient_read.h"

#include "job_timing.h"
#include "scsi/transport.h"

namespace {
bool PassingAnswer(TOutcome outcome) {
    switch (outcome) {
    case TOutcome::Busy:
    case TOutcome::NotReady:
    case TOutcome::BecomingReady:
    case TOutcome::UnitAttention: return true;
    default: return false;
    }
}
} // namespace

TPatientRead ReadPatiently(TSCSIDevice &dev, const std::atomic<bool> &abort, uint32_t lba,
                           uint16_t blocks, void *buffer) {
    // Counts unscaled sleep time: 120000 ms in steps of 100 allows 1200 sleeps, hence at most 1201
    // reads.
    for (int slept = 0;; slept += waits::PollMs) {
        if (Read10(dev, lba, blocks, buffer))
            return TPatientRead::Done;
        TOutcome outcome = LastOutcome(dev);
        if (outcome == TOutcome::ReachedNothing)
            return TPatientRead::Lost;
        if (!PassingAnswer(outcome))
            return TPatientRead::Refused;
        if (slept >= waits::ReadReadyLimitMs)
            return TPatientRead::NeverReady;
        // Tested only after a passing answer, so a read that succeeds is Done even during an
        // abort.
        if (abort)
            return TPatientRead::Aborted;
        JobSleep(waits::PollMs);
    }
}

std::string UnreadableSectorText(const TSCSIDevice &dev, uint32_t lba) {
    std::string line = "Sector " + std::to_string(lba) + " could not be read";
    if (LastOutcome(dev) == TOutcome::Busy)
        return line + ": the drive stayed busy";
    TSenseCode s = LastSense(dev);
    // A code without a known text leaves just the sense code in the line.
    if (const char *what = AdditionalSenseText(s.Asc, s.Ascq))
        line += std::string(": ") + what;
    return line + " " + SenseCodeText(s);
}
