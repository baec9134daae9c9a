// Closing a session that a stopped burn left incomplete.
#include "session_close.h"

#include "closing_sequence.h"

#include "wire/disc_info.h"

namespace {
bool ReadInfo(TSCSIDevice &dev) { return ReadDiscInformation(dev, dev.DiscInfo, 64); }

// As the burn's closing does: the device is opened for this alone and stays open.
class THeldDrive {
  public:
    explicit THeldDrive(TSCSIDevice &dev) : Dev(dev) {
        CloseDevice(Dev);
        Dev.ExclusiveUse = true;
        Dev.CloseAfterCommand = false;
    }
    ~THeldDrive() {
        Dev.ExclusiveUse = false;
        Dev.CloseAfterCommand = true;
        CloseDevice(Dev);
    }
    THeldDrive(const THeldDrive &) = delete;
    THeldDrive &operator=(const THeldDrive &) = delete;

  private:
    TSCSIDevice &Dev;
};

// The burn's closing sequence, over the sessions before the open one, with page 05h saying
// whether the disc is to stay appendable (CD, DVD-R and DVD-RW decide by it).
TDriveWait RunClosing(TSCSIDevice &dev, uint8_t t, uint16_t before, bool finalize) {
    const bool wasFinalize = dev.FinalizeDisc;
    dev.FinalizeDisc = finalize;
    SetWriteParameters(dev, false, dev.BurnProof, t, !finalize);
    TDriveWait wait = RunClosingSequence(dev, t, before, TClosingNotes{[] {}, {}});
    if (wait == TDriveWait::Ready)
        wait = WaitWhileNotReady(dev, false, nullptr, waits::ClosingLimitMs);
    dev.FinalizeDisc = wasFinalize;
    return wait;
}
} // namespace

uint16_t IncompleteSession(TSCSIDevice &dev) {
    const uint8_t t = GetDiscType(dev);
    if (t == dtUnknown || DiscTraits(t).Overwritable || DiscTraits(t).ReadOnly || !ReadInfo(dev))
        return 0;
    if (disc_info::LastSessionOf(dev.DiscInfo) != disc_info::IncompleteSession)
        return 0;
    return disc_info::SessionCountOf(dev.DiscInfo);
}

std::string IncompleteSessionText(uint16_t session) {
    return "session " + std::to_string(session) +
           " is incomplete (a burn stopped before closing it); `plivanto-cli close` closes it";
}

TCloseResult CloseOpenSession(TSCSIDevice &dev, bool finalize) {
    TCloseResult result;
    const uint8_t t = GetDiscType(dev);
    result.Session = IncompleteSession(dev);
    const bool appendable = result.Session == 0 && t != dtUnknown && !DiscTraits(t).Overwritable &&
                            ReadInfo(dev) &&
                            disc_info::StatusOf(dev.DiscInfo) == disc_info::Appendable &&
                            disc_info::SessionCountOf(dev.DiscInfo) > 1;
    if (result.Session == 0 && !(finalize && appendable))
        return result;
    // A CD or DVD-R is finalized by the closing of a session; its last one is closed already.
    if (result.Session == 0 && !DiscTraits(t).Finalizable) {
        result.Outcome = TCloseOutcome::NeedsASession;
        return result;
    }
    if (IsDeviceInUse(dev, &result.OsError)) {
        result.Outcome = TCloseOutcome::DriveInUse;
        return result;
    }
    const uint16_t before = result.Session ? uint16_t(result.Session - 1) : GetSessionCount(dev);
    TDriveWait wait;
    {
        THeldDrive held(dev);
        wait = RunClosing(dev, t, before, finalize);
    }
    if (wait != TDriveWait::Ready || !ReadInfo(dev)) {
        result.Outcome = TCloseOutcome::DriveLost;
        return result;
    }
    const uint8_t status = disc_info::StatusOf(dev.DiscInfo);
    if (disc_info::LastSessionOf(dev.DiscInfo) == disc_info::IncompleteSession ||
        (finalize && status != disc_info::Complete))
        result.Outcome = TCloseOutcome::LeftOpen;
    else
        result.Outcome =
            status == disc_info::Complete ? TCloseOutcome::Finalized : TCloseOutcome::Closed;
    return result;
}
