// The erase job: the drive held for the job alone, the path of each disc type, the completion.
#include "qrxErase.h"

#include "burn_checks.h"
#include "burn_status.h"
#include "closing_sequence.h"
#include "message_queue.h"

#include <cstring>
#include <memory>

namespace {
// FORMAT UNIT parameter lists: a header with FOV and Immed set and a descriptor length of 8,
// then one format descriptor (number of blocks, format type << 2 | sub-type, parameter).
constexpr std::array<uint8_t, 12> DVDPlusRWList = {0x00, 0x82, 0x00, 0x08, 0x00, 0x23,
                                                   0x05, 0x40, 0x98, 0x00, 0x00, 0x00};
constexpr std::array<uint8_t, 12> BDREList = {0x00, 0x82, 0x00, 0x08, 0x00, 0x00,
                                              0x02, 0x80, 0xC0, 0x00, 0x10, 0x00};
constexpr std::array<uint8_t, 12> DVDRAMList = {0x00, 0x82, 0x00, 0x08, 0x00, 0x22,
                                                0x21, 0x20, 0x00, 0x00, 0x08, 0x00};
constexpr uint8_t FormatDataFollows = 0x11; // CDB byte 1: FmtData, format code 001b

// Zero writes go out 64 KiB (32 sectors) at a time from sector 0: 16 cover 1 MiB after a
// quick format, 128 the first 8 MiB of a DVD-RAM, 2048 the first 128 MiB of a DVD+RW.
constexpr uint16_t ZeroBlocks = 32;
constexpr uint32_t ZeroBytes = ZeroBlocks * SectorSize;
constexpr int QuickZeroWrites = 16;
constexpr int DVDRAMZeroWrites = 128;
constexpr int FullZeroWrites = 2048;
constexpr uint8_t StopBackgroundFormat = 3; // CLOSE TRACK/SESSION close function

void PostEraseDone(TSCSIDevice &dev, TEraseResult result) {
    if (dev.OnEraseDone && dev.NotifyWindow)
        dev.NotifyWindow->Post(MsgEraseDone, 0, result);
}

// A command that never reached the drive leaves no sense code to report: say so instead,
// unless an earlier error (an abort) is still pending.
void NoteDriveLost(TBurnContext &ctx, const TSCSIDevice &dev) {
    int32_t none = beNone;
    if (LastOutcome(dev) == TOutcome::ReachedNothing)
        ctx.ErrorCode.compare_exchange_strong(none, beDriveLost);
}

TEraseResult AfterWait(TDriveWait wait) { return wait == TDriveWait::Ready ? erDone : erFailed; }
} // namespace

bool StartErase(TBurnContext &ctx, TSCSIDevice &dev, bool quick, const TEraseDoneEvent &handler) {
    ctx.Threads.Join();
    ClearDigests(ctx);
    dev.OnEraseDone = handler;
    dev.EraseQuick = quick;
    if (RefuseDriveInUse(ctx, dev)) {
        ctx.State = bsIdle;
        PostEraseDone(dev, erRefused);
        return true;
    }
    ctx.State = bsErasing;
    ctx.JobActive = true;
    TEraseThread::Create(ctx, dev);
    return true;
}

void TEraseThread::Create(TBurnContext &ctx, TSCSIDevice &dev) {
    std::unique_ptr<TEraseThread> thread(new TEraseThread(ctx, dev));
    ctx.Threads.Erase = std::thread([thread = std::move(thread)] { thread->Execute(); });
}

void TEraseThread::Execute() {
    HoldDrive();
    TEraseResult result = Erase();
    ReleaseDrive();
    if (result != erDone)
        NoteDriveLost(Context, Device);
    Context.State = bsIdle;
    Context.JobActive = false;
    PostEraseDone(Device, result);
}

// As the burn's writing does: the device is opened for the job alone and stays open.
void TEraseThread::HoldDrive() {
    CloseDevice(Device);
    Device.ExclusiveUse = true;
    Device.CloseAfterCommand = false;
}

// As after a burn: each later command opens the device for itself and closes it again, so
// that the system may mount the disc.
void TEraseThread::ReleaseDrive() {
    Device.ExclusiveUse = false;
    Device.CloseAfterCommand = true;
    CloseDevice(Device);
}

// The results of the speed and the write parameters are not checked: a drive that refuses
// them may still blank or format.
TEraseResult TEraseThread::Erase() {
    uint8_t t = GetDiscType(Device);
    SetCDSpeed(Device, Device.ReadSpeed, Device.WriteSpeed);
    SetWriteParameters(Device, false, false, t, false);
    bool quick = Device.EraseQuick;
    switch (DiscTraits(t).Erase) {
    case TErase::FormatDVDRAM: return quick ? QuickDVDRAM() : FullDVDRAM();
    case TErase::FormatDVDPlusRW: return quick ? QuickFormat(DVDPlusRWList) : FullDVDPlusRW();
    // A BD-RE has no longer form here; the quick one at least leaves the old data unreadable.
    case TErase::FormatBDRE: return QuickFormat(BDREList);
    case TErase::Blank: break;
    }
    return BlankDisc();
}

// The drive blanks after BLANK returns (Immed); a refusal covers media that cannot be blanked.
TEraseResult TEraseThread::BlankDisc() {
    if (!Blank(Device, Device.EraseQuick))
        return erRefused;
    return AfterWait(WaitWhileNotReady(Device, true));
}

// A refused quick format is no failure: the first MiB is overwritten all the same. Close
// function 3 stops the drive's background format.
TEraseResult TEraseThread::QuickFormat(const TFormatList &list) {
    if (Format(list) && WaitWhileNotReady(Device, true) != TDriveWait::Ready)
        return erFailed;
    bool written = WriteZeros(QuickZeroWrites);
    SynchronizeCache(Device, false);
    CloseTrackSession(Device, false, StopBackgroundFormat, 0, 0, 0);
    return written ? erDone : erFailed;
}

// The drive formats in the background while the start of the disc is overwritten.
TEraseResult TEraseThread::FullDVDPlusRW() {
    if (!Format(DVDPlusRWList))
        return erRefused;
    if (WaitWhileNotReady(Device, true, Device.DiscInfo + 64) != TDriveWait::Ready)
        return erFailed;
    Context.State = bsBackgroundFormat;
    bool written = WriteZeros(FullZeroWrites);
    SynchronizeCache(Device, false);
    return written ? erDone : erFailed;
}

TEraseResult TEraseThread::QuickDVDRAM() {
    bool written = WriteZeros(DVDRAMZeroWrites);
    SynchronizeCache(Device, false);
    return written ? erDone : erFailed;
}

TEraseResult TEraseThread::FullDVDRAM() {
    if (!Format(DVDRAMList))
        return erRefused;
    return AfterWait(WaitForUnitReady(Device, true));
}

bool TEraseThread::Format(const TFormatList &list) {
    TFormatList sent = list;
    return FormatUnit(Device, FormatDataFollows, sent.data(), uint16_t(sent.size()));
}

// Zeros, whatever earlier commands left in the buffer; stops at the first failed write.
bool TEraseThread::WriteZeros(int writes) {
    std::memset(Device.IOBuffer, 0, ZeroBytes);
    for (int i = 0; i < writes; ++i)
        if (!Write10(Device, uint32_t(i) * ZeroBlocks, ZeroBlocks, Device.IOBuffer, ZeroBytes))
            return false;
    return true;
}
