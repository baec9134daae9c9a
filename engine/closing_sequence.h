// How each disc type is closed after its data: close track, close session or finalize, with
// the waits for a drive that is still busy writing.
#pragma once
#include "job_timing.h"
#include "scsi/qrxSCSILib.h"

#include <cstdint>
#include <functional>

// How a wait for a drive that answers "not ready" (ASC 04h) ended.
enum class TDriveWait : uint8_t {
    Ready,    // any other answer
    Gone,     // the command never reached the drive
    TimedOut, // still "not ready" after the limit's worth of sleeps
};

// A drive that could not write what it took reports it in its answer to the flush, or, after
// a flush with Immed, in its answer to a later command as a deferred error: a medium or a
// hardware error. The closing hands that answer on and goes on closing.
using TWriteLost = std::function<void(TSenseCode)>;

// What the closing tells the burn about its data: Flushed once the drive has written out its
// buffer, where the sequence learns it (when a SYNCHRONIZE CACHE without Immed returns, or
// when the waits after one with Immed end), WriteLost when the drive says it failed to.
struct TClosingNotes {
    std::function<void()> Flushed;
    TWriteLost WriteLost;
};

// The closing sequence of a disc type; s is the number of sessions the disc had before. It
// stops at a wait that did not end with the drive ready, or once the drive is gone, and
// says which.
TDriveWait RunClosingSequence(TSCSIDevice &dev, uint8_t discType, uint16_t s,
                              const TClosingNotes &notes);

// Repeats READ DISC INFORMATION (42 bytes into reply; IOBuffer when null) while the drive
// answers "not ready", sleeping waits::NotReadyMs before each try (sleepFirst) or after each
// "not ready", for at most limitMs of sleeps. An answer that reports a lost write ends the
// wait as any other answer does, and goes to writeLost when one is given.
TDriveWait WaitWhileNotReady(TSCSIDevice &dev, bool sleepFirst, uint8_t *reply = nullptr,
                             int limitMs = waits::NotReadyLimitMs,
                             const TWriteLost &writeLost = {});
// The same with TEST UNIT READY.
TDriveWait WaitForUnitReady(TSCSIDevice &dev, bool sleepFirst, int limitMs = waits::NotReadyLimitMs,
                            const TWriteLost &writeLost = {});
