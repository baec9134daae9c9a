// The write job: preparation, block writes with their retries, closing and completion.
#include "write_thread.h"

#include "burn_figures.h"
#include "burn_status.h"
#include "closing_sequence.h"
#include "job_timing.h"
#include "qrxCache.h"
#include "scsi/transport.h"
#include "wire/disc_info.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {
// Busy, not ready (a long write in progress, for instance) and "no sense" are passing
// conditions: the same block is sent again. A failure the drive names no cause for (ASC 00h)
// is one, whatever its key; a command that never reached the drive has nothing to wait for.
bool WorthRetrying(const TSCSIDevice &dev) {
    switch (LastOutcome(dev)) {
    case TOutcome::ReachedNothing: return false;
    case TOutcome::Busy:
    case TOutcome::NotReady:
    case TOutcome::BecomingReady: return true;
    default: return HasNoAdditionalSense(LastSense(dev));
    }
}

constexpr int BufferFullPercent = 90;

// Page 05h sets the write type and the multi-session mode on CD, DVD-R and sequential
// DVD-RW, and the test write everywhere; elsewhere a drive may refuse it and write all the
// same.
bool WriteParametersMatter(uint8_t discType, bool testWrite) {
    return DiscTraits(discType).WriteParamsRequired || testWrite;
}

// Whether the disc stays open for a further session is set before writing where the drive
// may fix it then: DVD+R, DVD-R and sequential DVD-RW. CD and the others are told at the
// close; a restricted-overwrite DVD-RW, rewritten in place, is never finalized.
bool OpenWhileWriting(uint8_t discType, bool finalize) {
    switch (DiscTraits(discType).SessionChoice) {
    case TSessionChoice::NeverFinalized: return true;
    case TSessionChoice::BeforeWriting: return !finalize;
    case TSessionChoice::AtClose: return false;
    }
    return false;
}

// Restricted-overwrite DVD-RW is recorded in whole packets of 16 sectors.
uint16_t WriteUnit(uint8_t discType) { return DiscTraits(discType).PacketSize; }

} // namespace

void TWriteThread::Create(TBurnContext &ctx, TSCSIDevice &dev) {
    std::unique_ptr<TWriteThread> thread(new TWriteThread(ctx, dev));
    ctx.Threads.Write = std::thread([thread = std::move(thread)] { thread->Execute(); });
}

void TWriteThread::Execute() {
    // An abort or an unreadable image while the cache filled: the drive is left alone.
    Failed = Context.AbortRequested;
    if (Failed)
        KeepFirstError(Context, beAborted); // the start may have cleared the code meanwhile
    else
        Burn();
    Block = nullptr;
    WaitForCacheFinished(Context);
    Context.CacheMemory.reset(); // no thread uses a block any more
    Complete();
}

void TWriteThread::Burn() {
    Context.State = bsWriting;
    Device.BufferLength = 0;
    Device.BufferFree = 0;
    Type = Device.DiscType;
    if (PrepareDrive()) {
        WriteBlocks();
        WriteHead();
    }
    // A job stopped before its first write leaves nothing to close; closing would only
    // spend a write-once disc. The closing keeps the drive for the job alone: another
    // program that got in between the data and the close could spoil the disc.
    if (Lba > Context.StartLba || !Context.AbortRequested)
        CloseDisc();
    Device.ExclusiveUse = false;
    Device.CloseAfterCommand = true;
    CloseDevice(Device);
    FinishDrive();
}

// A drive lost while it closes, or one that never becomes ready again, leaves the disc in a
// state nobody can vouch for: the burn fails. So does a write the drive reports lost while
// it closes: the disc is closed all the same, but it does not hold the image.
void TWriteThread::CloseDisc() {
    TClosingNotes notes{[this] { NoteBufferWritten(); },
                        [this](TSenseCode lost) { NoteWriteLost(lost); }};
    TDriveWait wait = RunClosingSequence(Device, Type, Sessions, notes);
    if (wait == TDriveWait::Ready && DiscTraits(Type).Closing != TClosing::DVDRAM)
        wait = WaitWhileNotReady(Device, false, nullptr, waits::ClosingLimitMs, notes.WriteLost);
    if (wait == TDriveWait::Ready) {
        if (SessionLeftOpen()) {
            KeepFirstError(Context, beLeftOpen);
            Context.State = bsBurnError;
            Failed = true;
        }
        return;
    }
    if (wait == TDriveWait::Gone)
        NoteDriveLost();
    else
        KeepFirstError(Context, beClosingTimedOut);
    Context.State = bsBurnError;
    Failed = true;
}

// The closing sequence tolerates refused closes (it tries another form, and some media need
// none), so on media written in sessions the disc itself says whether it was closed: a last
// session still "incomplete" was not. A test write records nothing to close.
bool TWriteThread::SessionLeftOpen() {
    const TDiscTypeTraits &traits = DiscTraits(Type);
    if (traits.Overwritable || Device.TestWrite || Lba == Context.StartLba)
        return false;
    uint8_t info[42] = {};
    if (!ReadDiscInformation(Device, info, sizeof info))
        return false;
    return disc_info::LastSessionOf(info) == disc_info::IncompleteSession;
}

// Only a refused page 05h where it matters ends the job (false); a drive that refuses
// another step is still asked to write.
bool TWriteThread::PrepareDrive() {
    TSCSIDevice &d = Device;
    SynchronizeCache(d, false);
    RezeroUnit(d);
    if (!SendWriteParameters(false))
        return false;
    ReadDiscInformation(d, d.DiscInfo, 64);
    ReadBufferCapacity(d);
    Lba = Context.StartLba;
    if (!SendWriteParameters(OpenWhileWriting(Type, d.FinalizeDisc)))
        return false;
    SetCDSpeed(d, d.ReadSpeed, d.WriteSpeed);
    if (DiscTraits(Type).Streaming)
        SetStreamingForDisc();
    Sessions = GetSessionCount(d);
    // A reservation commits the disc: not for a job stopped meanwhile.
    if (DiscTraits(Type).ReserveTrack && !Context.AbortRequested) {
        SendTimestamp(d, std::time(nullptr));
        ReserveTrack(d, uint32_t(Context.TotalSectors.load()));
    }
    // From here the job keeps the device open, and for itself alone.
    CloseDevice(d);
    d.ExclusiveUse = true;
    d.CloseAfterCommand = false;
    return true;
}

// A drive that refuses the page would write with settings of its own: for real instead of a
// test write, or with a write type the disc was not prepared for.
bool TWriteThread::SendWriteParameters(bool open) {
    TSCSIDevice &d = Device;
    if (SetWriteParameters(d, d.TestWrite, d.BurnProof, Type, open) ||
        !WriteParametersMatter(Type, d.TestWrite))
        return true;
    Fail();
    return false;
}

void TWriteThread::SetStreamingForDisc() {
    TSCSIDevice &d = Device;
    uint16_t w = GetCurrentWriteSpeed(d);
    uint16_t r = GetCurrentReadSpeed(d);
    if (!ReadTrackInformation(d, GetLastTrackNumber(d)))
        d.TrackInfo.TrackSize = uint32_t(Context.TotalSectors.load()) + Lba;
    SetStreamingSpeed(d, d.TrackInfo.TrackSize, r, 1000, w, 1000);
}

void TWriteThread::WriteBlocks() {
    Context.WrittenSectors = 0;
    int32_t n = TakeBlock(Context, Block);
    while (n != 0) {
        TBlockResult result = n > 0 ? WriteBlock(n) : TBlockResult::Written;
        if (result == TBlockResult::Fatal)
            return; // State stays at "burn error"
        if (result == TBlockResult::Abandoned)
            break;
        n = TakeBlock(Context, Block);
        if (n == -1)
            WaitForBlock(Context);
    }
    Context.State = bsClosingTrack;
}

TWriteThread::TBlockResult TWriteThread::WriteBlock(int32_t n) {
    uint16_t sectors = uint16_t(n / SectorSize), unit = WriteUnit(Type);
    uint16_t blocks = uint16_t((sectors + unit - 1) / unit * unit);
    uint32_t bytes = uint32_t(blocks) * SectorSize;
    // The rest of a packet is zeros, not what the block held before.
    std::memset(Block + n, 0, bytes - uint32_t(n));
    if (Context.FirstWriteNs == 0)
        Context.FirstWriteNs = SteadyNanoseconds();
    TBlockResult result = SendWrite(Lba, blocks, Block, bytes);
    if (result != TBlockResult::Written)
        return result;
    if (--Countdown < 0) {
        ReadBufferCapacity(Device);
        NoteBufferFill();
        Countdown = 5;
    }
    Lba += blocks;
    Context.WrittenSectors += sectors;
    Context.LastWriteNs = SteadyNanoseconds();
    return TBlockResult::Written;
}

TWriteThread::TBlockResult TWriteThread::SendWrite(uint32_t lba, uint16_t blocks, uint8_t *data,
                                                   uint32_t bytes) {
    for (int attempt = 0;; ++attempt) {
        if (Write10(Device, lba, blocks, data, bytes))
            return TBlockResult::Written;
        if (!WorthRetrying(Device) || attempt + 1 >= waits::WriteRetries) {
            Fail();
            return TBlockResult::Fatal;
        }
        if (Context.AbortRequested)
            return TBlockResult::Abandoned; // no point waiting for a drive the user gave up on
        JobSleep(waits::PollMs);
    }
}

// A session grown in place becomes the disc's only once all its data is recorded: the drive
// empties its cache first, so that no reader is ever pointed at sectors not yet written. Not
// after an abort or a failure: the disc then keeps showing its former files.
void TWriteThread::WriteHead() {
    if (!Context.Growth || Context.AbortRequested || Context.WrittenSectors < Context.TotalSectors)
        return;
    if (!SynchronizeCache(Device, false)) {
        Fail();
        return;
    }
    for (const TSectorPatch &patch : Context.Growth->Head)
        if (!WritePatch(patch))
            return;
}

// Where the disc is written in packets, the packets around the patch are read and written
// back whole: the rest of them is the disc's own data.
bool TWriteThread::WritePatch(const TSectorPatch &patch) {
    const uint32_t unit = WriteUnit(Type), count = uint32_t(patch.Data.size() / SectorSize);
    const uint32_t first = patch.Sector / unit * unit;
    const uint32_t blocks = (patch.Sector + count + unit - 1) / unit * unit - first;
    std::vector<uint8_t> data(size_t(blocks) * SectorSize);
    if (blocks != count && !Read10(Device, first, uint16_t(blocks), data.data())) {
        Fail();
        return false;
    }
    std::copy(patch.Data.begin(), patch.Data.end(),
              data.begin() + std::ptrdiff_t(patch.Sector - first) * SectorSize);
    return SendWrite(first, uint16_t(blocks), data.data(), uint32_t(data.size())) ==
           TBlockResult::Written;
}

void TWriteThread::Fail() {
    KeepDriveError();
    Context.AbortRequested = true;
    JobSleep(waits::PollMs);
    Context.State = bsBurnError;
    Failed = true;
}

// The job keeps the drive's answer to the command that failed it as its error, so that what
// the drive answers to the commands after it (closing, REZERO UNIT) does not take its place.
void TWriteThread::KeepDriveError() {
    TOutcome outcome = LastOutcome(Device);
    if (outcome == TOutcome::ReachedNothing) {
        Context.FailedSense = {};
        NoteDriveLost();
        return;
    }
    Context.FailedSense = LastSense(Device);
    // A busy status comes without sense: the text would otherwise say there was no error.
    int32_t code = SenseErrorCode(Context.FailedSense);
    KeepFirstError(Context, code == beNone && outcome == TOutcome::Busy ? beStayedBusy : code);
}

// The first error of the job stays its error; a lost write found while closing is one.
void TWriteThread::NoteWriteLost(TSenseCode lost) {
    if (KeepFirstError(Context, SenseErrorCode(lost)))
        Context.FailedSense = lost;
    Context.State = bsBurnError;
    Failed = true;
}

// A command that never reached the drive leaves no sense: the system's reason instead.
void TWriteThread::NoteDriveLost() {
    if (KeepFirstError(Context, beDriveLost))
        Context.ErrorDetail = TransportErrorText(Device.TransportError);
}

// The writing's figures count until the drive has recorded what its buffer held, not until
// it took the last WRITE into the buffer: that would raise the average past the drive's speed.
void TWriteThread::NoteBufferWritten() {
    if (Lba > Context.StartLba && Context.LastWriteNs != 0)
        Context.LastWriteNs = SteadyNanoseconds();
}

// The lowest fill the drive's buffer showed once it had first filled up.
void TWriteThread::NoteBufferFill() {
    uint32_t length = Device.BufferLength, free = Device.BufferFree;
    if (length == 0 || free > length)
        return;
    int32_t fill = int32_t(uint64_t(length - free) * 100 / length);
    BufferFilled = BufferFilled || fill >= BufferFullPercent;
    if (!BufferFilled)
        return;
    int32_t min = Context.MinBufferFill;
    if (min < 0 || fill < min)
        Context.MinBufferFill = fill;
}

void TWriteThread::FinishDrive() {
    AllowMediumRemoval(Device);
    LoadMedium(Device, false);
    RezeroUnit(Device);
    TestUnitReady(Device);
}

void TWriteThread::Complete() {
    WriteDoneHandler = Context.WriteDoneHandler;
    std::lock_guard<std::mutex> guard(*Context.Lock);
    if (Context.ErrorCode != beNone) {
        Failed = true;
        // The job's error explains the failure; what the drive answered after it is not
        // reported as a second one.
        Device.LastSenseCode = 0;
    }
    Context.State = bsIdle;
    Context.JobActive = false;
    if (WriteDoneHandler && Context.MessageWindow)
        Context.MessageWindow->Post(MsgWriteDone, 0, Failed ? 1 : 0);
}
