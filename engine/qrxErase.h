// The erase job: blanks or formats a rewritable disc, or overwrites its start, on a thread of
// its own, and reports the end with message 1125.
#pragma once
#include "burn_context.h"
#include "scsi/qrxSCSILib.h"

#include <array>
#include <cstdint>

// Starts the erase (quick: the short form) with the handler captured; always True. A drive
// that the system or another program holds is refused before anything is sent to it.
bool StartErase(TBurnContext &ctx, TSCSIDevice &dev, bool quick, const TEraseDoneEvent &handler);

// The lParam of message 1125.
enum TEraseResult : intptr_t {
    erDone = 0,
    erFailed = 1,   // a write failed, or the drive never came back from the blank or format
    erRefused = -1, // the drive refused BLANK or FORMAT UNIT, or it is in use
};

class TEraseThread {
  public:
    // Starts the job on a thread of its own (kept in ctx.Threads.Erase).
    static void Create(TBurnContext &ctx, TSCSIDevice &dev);

  private:
    using TFormatList = std::array<uint8_t, 12>;

    TEraseThread(TBurnContext &ctx, TSCSIDevice &dev) : Context(ctx), Device(dev) {}
    void Execute();
    void HoldDrive();
    void ReleaseDrive();
    TEraseResult Erase();
    TEraseResult BlankDisc();
    TEraseResult QuickFormat(const TFormatList &list);
    TEraseResult FullDVDPlusRW();
    TEraseResult QuickDVDRAM();
    TEraseResult FullDVDRAM();
    bool Format(const TFormatList &list);
    bool WriteZeros(int writes);

    TBurnContext &Context;
    TSCSIDevice &Device;
};
