// How each disc type is closed after its data: close track, close session or finalize.
#include "closing_sequence.h"

#include "burn_status.h"
#include "job_timing.h"

namespace {
// Only "not ready" (ASC 04h) is waited out; any other answer, a busy status included, ends
// the wait, and a drive that vanished answers nothing more.
bool StillNotReady(TOutcome outcome) {
    return outcome == TOutcome::NotReady || outcome == TOutcome::BecomingReady;
}

// A medium error, or a hardware error, in answer to a flush or a wait: what the drive took
// did not reach the disc.
void NoteIfWriteLost(const TSCSIDevice &dev, const TWriteLost &writeLost) {
    TOutcome outcome = LastOutcome(dev);
    bool lost = outcome == TOutcome::MediumError ||
                (outcome == TOutcome::Other && LastSense(dev).Key == 0x4);
    if (lost && writeLost)
        writeLost(LastSense(dev));
}

// Sends the probe until the drive answers other than "not ready"; the limit counts the
// sleeps as the product takes them, so that scaled tests reach it as quickly.
template <typename TProbe>
TDriveWait PollWhileNotReady(TSCSIDevice &dev, bool sleepFirst, int limitMs,
                             const TWriteLost &writeLost, TProbe probe) {
    for (int64_t slept = 0;;) {
        if (sleepFirst) {
            JobSleep(waits::NotReadyMs);
            slept += waits::NotReadyMs;
        }
        probe();
        TOutcome outcome = LastOutcome(dev);
        if (outcome == TOutcome::ReachedNothing)
            return TDriveWait::Gone;
        if (!StillNotReady(outcome)) {
            NoteIfWriteLost(dev, writeLost);
            return TDriveWait::Ready;
        }
        if (!sleepFirst) {
            JobSleep(waits::NotReadyMs);
            slept += waits::NotReadyMs;
        }
        if (slept >= limitMs)
            return TDriveWait::TimedOut;
    }
}

// Whether the last command reached the drive: one that vanished answers nothing more.
TDriveWait Reached(const TSCSIDevice &dev) {
    return LastOutcome(dev) == TOutcome::ReachedNothing ? TDriveWait::Gone : TDriveWait::Ready;
}

// CLOSE TRACK/SESSION with close function f and track number k in CDB bytes 4 and 5.
bool Close(TSCSIDevice &dev, bool immediate, uint8_t f, uint16_t k) {
    return CloseTrackSession(dev, immediate, f, 0, uint8_t(k >> 8), uint8_t(k));
}

// The close function that ends the session. On DVD+R, DVD+R DL and BD-R 010b only closes
// it, whatever page 05h says: finalizing takes 110b there.
uint8_t SessionClose(const TSCSIDevice &dev, uint8_t t) {
    return dev.FinalizeDisc && DiscTraits(t).Finalizable ? 6 : 2;
}

// SYNCHRONIZE CACHE without Immed returns once the buffer is written out.
void Flush(TSCSIDevice &dev, const TClosingNotes &notes) {
    if (SynchronizeCache(dev, false))
        notes.Flushed();
    else
        NoteIfWriteLost(dev, notes.WriteLost);
}

// SYNCHRONIZE CACHE with Immed: a drive may still refuse it at once for a write it lost.
void FlushImmediate(TSCSIDevice &dev, const TClosingNotes &notes) {
    if (!SynchronizeCache(dev, true))
        NoteIfWriteLost(dev, notes.WriteLost);
}

void ClearBuffer(TSCSIDevice &dev) {
    dev.BufferLength = 0;
    dev.BufferFree = 0;
}

// Before it closes, the closing waits for the drive to write out its buffer. Each wait asks
// at once and sleeps only between answers of "not ready": a drive that is done is closed
// without delay.
TDriveWait WaitBeforeClosing(TSCSIDevice &dev, const TWriteLost &writeLost) {
    TDriveWait wait = WaitWhileNotReady(dev, false, nullptr, waits::ClosingLimitMs, writeLost);
    if (wait == TDriveWait::Ready)
        wait = WaitForUnitReady(dev, false, waits::ClosingLimitMs, writeLost);
    return wait;
}

void CloseWithSettings(TSCSIDevice &dev, uint8_t t) {
    SetWriteParameters(dev, dev.TestWrite, dev.BurnProof, t, !dev.FinalizeDisc);
}

TDriveWait CloseCd(TSCSIDevice &dev, uint8_t t, uint16_t s, const TClosingNotes &notes) {
    FlushImmediate(dev, notes);
    if (TDriveWait wait = WaitBeforeClosing(dev, notes.WriteLost); wait != TDriveWait::Ready)
        return wait;
    notes.Flushed();
    ClearBuffer(dev);
    CloseWithSettings(dev, t);
    if (!CloseTrackOrSession(dev, false, true, 0))
        CloseTrackOrSession(dev, true, true, uint16_t(s + 1));
    return Reached(dev);
}

TDriveWait CloseRandomWritable(TSCSIDevice &dev, uint8_t t, uint16_t s, bool waitFirst,
                               const TClosingNotes &notes) {
    FlushImmediate(dev, notes);
    TDriveWait wait = waitFirst ? WaitBeforeClosing(dev, notes.WriteLost) : TDriveWait::Ready;
    if (wait != TDriveWait::Ready)
        return wait;
    if (waitFirst)
        notes.Flushed();
    ClearBuffer(dev);
    if (!CloseTrackOrSession(dev, true, false, uint16_t(s + 1)))
        CloseTrackOrSession(dev, true, true, uint16_t(s + 1));
    CloseWithSettings(dev, t);
    if (!Close(dev, true, SessionClose(dev, t), 0))
        Close(dev, false, SessionClose(dev, t), 0);
    return Reached(dev);
}
} // namespace

TDriveWait WaitWhileNotReady(TSCSIDevice &dev, bool sleepFirst, uint8_t *reply, int limitMs,
                             const TWriteLost &writeLost) {
    uint8_t *into = reply ? reply : dev.IOBuffer;
    return PollWhileNotReady(dev, sleepFirst, limitMs, writeLost,
                             [&] { ReadDiscInformation(dev, into, 42); });
}

TDriveWait WaitForUnitReady(TSCSIDevice &dev, bool sleepFirst, int limitMs,
                            const TWriteLost &writeLost) {
    return PollWhileNotReady(dev, sleepFirst, limitMs, writeLost, [&] { TestUnitReady(dev); });
}

TDriveWait RunClosingSequence(TSCSIDevice &dev, uint8_t t, uint16_t s, const TClosingNotes &notes) {
    switch (DiscTraits(t).Closing) {
    case TClosing::DVDMinusR:
        Flush(dev, notes);
        ClearBuffer(dev);
        Close(dev, false, 1, uint16_t(s + 1));
        Close(dev, false, 1, uint16_t(s + 2));
        Close(dev, false, 2, uint16_t(s + 3));
        return Reached(dev);
    case TClosing::DVDPlusR:
        Flush(dev, notes);
        ClearBuffer(dev);
        Close(dev, false, 1, uint16_t(s + 1));
        Close(dev, false, SessionClose(dev, t), 255);
        return Reached(dev);
    case TClosing::DVDPlusRDL:
        Flush(dev, notes);
        ClearBuffer(dev);
        Close(dev, false, 1, uint16_t(s + 1));
        Close(dev, false, SessionClose(dev, t), 0);
        return Reached(dev);
    case TClosing::DVDPlusRW:
        Flush(dev, notes);
        ClearBuffer(dev);
        Close(dev, false, 3, 255);
        return Reached(dev);
    case TClosing::DVDMinusRW:
        Flush(dev, notes);
        ClearBuffer(dev);
        Close(dev, false, 1, 1);
        Close(dev, true, 2, 0);
        return WaitWhileNotReady(dev, false, nullptr, waits::ClosingLimitMs, notes.WriteLost);
    case TClosing::CD: return CloseCd(dev, t, s, notes);
    case TClosing::DVDRAM: return CloseRandomWritable(dev, t, s, false, notes);
    case TClosing::RandomWritable: return CloseRandomWritable(dev, t, s, true, notes);
    }
    return TDriveWait::Ready;
}
