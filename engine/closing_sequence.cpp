// How each disc type is closed after its data: close track, close session or finalize.
#include "closing_sequence.h"

#include "burn_status.h"
#include "job_timing.h"

namespace {
bool NotReady(const TSCSIDevice &dev) { return IsNotReady(LastSense(dev)); }

// CLOSE TRACK/SESSION with close function f and track number k in CDB byte 5.
bool Close(TSCSIDevice &dev, bool immediate, uint8_t f, uint8_t k) {
    return CloseTrackSession(dev, immediate, f, 0, 0, k);
}

void ClearBuffer(TSCSIDevice &dev) {
    dev.BufferLength = 0;
    dev.BufferFree = 0;
}

void WaitUntilReady(TSCSIDevice &dev) {
    do {
        TestUnitReady(dev);
        JobSleep(waits::NotReadyMs);
    } while (NotReady(dev));
}

void CloseWithSettings(TSCSIDevice &dev, uint8_t t) {
    SetWriteParameters(dev, dev.TestWrite, dev.BurnProof, t, !dev.FinalizeDisc);
}

void CloseCd(TSCSIDevice &dev, uint8_t t, uint8_t s) {
    SynchronizeCache(dev, true);
    WaitWhileNotReady(dev, true);
    WaitUntilReady(dev);
    ClearBuffer(dev);
    CloseWithSettings(dev, t);
    if (!CloseTrackOrSession(dev, false, true, 0))
        CloseTrackOrSession(dev, true, true, uint8_t(s + 1));
}

void CloseRandomWritable(TSCSIDevice &dev, uint8_t t, uint8_t s, bool waitFirst) {
    SynchronizeCache(dev, true);
    if (waitFirst) {
        WaitWhileNotReady(dev, true);
        WaitUntilReady(dev);
    }
    ClearBuffer(dev);
    if (!CloseTrackOrSession(dev, true, false, uint8_t(s + 1)))
        CloseTrackOrSession(dev, true, true, uint8_t(s + 1));
    CloseWithSettings(dev, t);
    if (!CloseTrackOrSession(dev, false, true, 0))
        CloseTrackOrSession(dev, false, false, 0);
}
} // namespace

void WaitWhileNotReady(TSCSIDevice &dev, bool sleepFirst) {
    for (;;) {
        if (sleepFirst)
            JobSleep(waits::NotReadyMs);
        ReadDiscInformation(dev, dev.IOBuffer, 42);
        if (!NotReady(dev))
            return;
        if (!sleepFirst)
            JobSleep(waits::NotReadyMs);
    }
}

void RunClosingSequence(TSCSIDevice &dev, uint8_t t, uint8_t s) {
    switch (DiscTraits(t).Closing) {
    case TClosing::DVDMinusR:
        SynchronizeCache(dev, false);
        ClearBuffer(dev);
        Close(dev, false, 1, uint8_t(s + 1));
        Close(dev, false, 1, uint8_t(s + 2));
        Close(dev, false, 2, uint8_t(s + 3));
        break;
    case TClosing::DVDPlusR:
        SynchronizeCache(dev, false);
        ClearBuffer(dev);
        Close(dev, false, 1, uint8_t(s + 1));
        Close(dev, false, 2, 255);
        break;
    case TClosing::DVDPlusRDL:
        SynchronizeCache(dev, false);
        ClearBuffer(dev);
        Close(dev, false, 1, uint8_t(s + 1));
        Close(dev, false, dev.FinalizeDisc ? 6 : 2, 0);
        break;
    case TClosing::DVDPlusRW:
        SynchronizeCache(dev, false);
        ClearBuffer(dev);
        Close(dev, false, 3, 255);
        break;
    case TClosing::DVDMinusRW:
        SynchronizeCache(dev, false);
        ClearBuffer(dev);
        Close(dev, false, 1, 1);
        Close(dev, true, 2, 0);
        WaitWhileNotReady(dev, true);
        break;
    case TClosing::CD: CloseCd(dev, t, s); break;
    case TClosing::DVDRAM: CloseRandomWritable(dev, t, s, false); break;
    case TClosing::RandomWritable: CloseRandomWritable(dev, t, s, true); break;
    }
}
