// The command table and the one path every command takes: fault injection, the NOT READY
// and open-tray gates, the handler, then status, sense, data and trace set together.
#include "vdrive/recorder.h"
#include "wire/opcodes.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

namespace vdrive {
namespace {

// Which commands change the disc's files: those that record (not in a test write), and
// blanking and formatting always.
enum class TChanges : uint8_t { Nothing, Recording, Always };

// A row that leaves Changes out counts as Nothing: its handler runs without taking the lock on the
// disc file.
struct TCommandSpec {
    uint8_t Opcode;
    bool NeedsDisc; // refused while the tray is open or a blank/format runs
    THandler Handler;
    TChanges Changes = TChanges::Nothing;
};

constexpr TCommandSpec Commands[] = {
    {op::TestUnitReady, true, TestUnitReady},
    {op::RezeroUnit, true, RezeroUnit},
    {op::RequestSense, false, RequestSense},
    {op::FormatUnit, true, FormatUnit, TChanges::Always},
    {op::Inquiry, false, Inquiry},
    {op::StartStopUnit, false, StartStopUnit},
    {op::PreventAllowMediumRemoval, false, PreventAllowRemoval},
    {op::ReadFormatCapacities, true, ReadFormatCapacities},
    {op::ReadCapacity, true, ReadCapacity},
    {op::Read10, true, Read10},
    {op::Write10, true, Write10, TChanges::Recording},
    {op::SynchronizeCache, true, SynchronizeCache, TChanges::Recording},
    {op::ReadTocPmaAtip, true, ReadTocPmaAtip},
    {op::GetConfiguration, false, GetConfiguration},
    {op::GetEventStatusNotification, false, GetEventStatusNotification},
    {op::ReadDiscInformation, true, ReadDiscInformation},
    {op::ReadTrackInformation, true, ReadTrackInformation},
    {op::ReserveTrack, true, ReserveTrack, TChanges::Recording},
    {op::SendOpcInformation, true, SendOpcInformation},
    {op::ModeSelect10, false, ModeSelect10},
    {op::ModeSense10, false, ModeSense10},
    {op::CloseTrackSession, true, CloseTrackSession, TChanges::Recording},
    {op::ReadBufferCapacity, false, ReadBufferCapacity},
    {op::SendCueSheet, true, SendCueSheet},
    {op::Blank, true, Blank, TChanges::Always},
    {op::SetStreaming, false, SetStreaming},
    {op::GetPerformance, true, GetPerformance},
    {op::ReadDiscStructure, true, ReadDiscStructure},
    {op::SetCdSpeed, false, SetCdSpeed},
    {op::SendDvdStructure, true, SendDvdStructure},
};

// A null result makes Run answer with an invalid opcode, so a drive without GET CONFIGURATION
// looks like one that never knew the command.
const TCommandSpec *Lookup(uint8_t opcode, bool hasGetConfiguration) {
    if (opcode == op::GetConfiguration && !hasGetConfiguration)
        return nullptr;
    for (const auto &spec : Commands)
        if (spec.Opcode == opcode)
            return &spec;
    return nullptr;
}

// Both CDBs hold the start block in bytes 2 to 5 and the block count in bytes 7 and 8, which is
// where TakeFault reads them.
bool CarriesLba(uint8_t opcode) { return opcode == op::Read10 || opcode == op::Write10; }

constexpr size_t TraceLimit = 200000;
constexpr uint32_t TraceDataLimit = 256; // longer data out is sectors, not a parameter list

} // namespace

void TEmulatedRecorder::Execute(TTransportCall &call) {
    TCommand c;
    c.Cdb = call.Cdb;
    c.CdbLength = call.Cdb ? call.CdbLength : 0;
    if (call.Direction == TDataDirection::Out) {
        c.Out = static_cast<const uint8_t *>(call.Data);
        c.OutLength = call.Data ? call.DataLength : 0;
    } else if (call.Direction == TDataDirection::In && call.Data) {
        // A handler may put sectors straight into the host's buffer and set DirectReply, which
        // spares the copy in Finish.
        c.In = static_cast<uint8_t *>(call.Data);
        c.InLength = call.DataLength;
    }
    Clock::time_point returnAt;
    {
        std::lock_guard<std::mutex> hold(Lock);
        Run(c, Clock::now());
        // An undelivered command gets no status or sense and leaves no trace entry, since Finish
        // does both.
        if (c.Undelivered) {
            call.Delivered = false;
            call.OsError = c.OsError;
            return;
        }
        Finish(call, c);
        returnAt = c.ReturnAt;
        if (Drive.SaveWanted)
            WakeSaver();
    }
    // Throttling and long operations without Immed: wait outside the lock, so that another
    // thread can still ask the drive (READ BUFFER CAPACITY, TEST UNIT READY). A sleep may end
    // early by the system's clock (Windows' timer against the steady clock): wait again.
    while (returnAt > Clock::now())
        std::this_thread::sleep_until(returnAt);
}

// The order of the checks decides which error wins. An injected fault comes before everything but
// an empty CDB, even for an unknown opcode, and a running blank or format hides an open tray.
void TEmulatedRecorder::Run(TCommand &c, Clock::time_point now) {
    c.Arrived = now;
    if (c.CdbLength == 0) {
        Fail(c, sense::InvalidOpcode);
        return;
    }
    if (TakeFault(c))
        return;
    const TCommandSpec *spec = Lookup(c.Cdb[0], Drive.Options.HasGetConfiguration);
    if (!spec) {
        Fail(c, sense::InvalidOpcode);
    } else if (c.CdbLength < OpcodeInfo(spec->Opcode).CdbLength) {
        // Handlers run only once the CDB has its full length, so they can read its fields without
        // checking again.
        Fail(c, sense::InvalidFieldInCdb);
    } else if (spec->NeedsDisc && Drive.Busy(now)) {
        Fail(c, Drive.BusySense);
        c.Progress = Drive.BusyProgress(now);
    } else if (spec->NeedsDisc && Drive.TrayIsOpen(now)) {
        Fail(c, sense::MediumNotPresentTrayOpen);
    } else {
        // In a test write, recording goes to the copy that Target returns, so the files need no
        // hold. Blanking and formatting take the hold even then.
        bool recording = spec->Changes == TChanges::Recording && !Drive.TestWrite();
        Apply(spec->Handler, recording || spec->Changes == TChanges::Always, c);
    }
}

// The disc as another recorder may have left it; a change made holding it, and the save it
// needs reported as the command's own failure.
void TEmulatedRecorder::Apply(THandler handler, bool changesFiles, TCommand &c) {
    Drive.Refresh(false);
    bool heldForThis = false;
    if (changesFiles && !Drive.Holding) {
        if (!Drive.HoldDisc()) {
            c.Undelivered = true; // as a drive that another program holds
            c.OsError = BusyError();
            return;
        }
        // With a holder registered, a lock taken here is kept until Unhold. This happens when Hold
        // found no disc file to lock and the first change comes later.
        heldForThis = Holders == 0;
    }
    Drive.SaveFailed = false;
    handler(Drive, c);
    if (heldForThis)
        Drive.ReleaseDisc();
    // This check stands after ReleaseDisc because letting go also saves, and that save can fail
    // too. A command that already failed keeps its own sense.
    if (Drive.SaveFailed && c.Status == StatusGood)
        FailOnHost(c, sense::WriteError, Drive.SaveErrno, THostTask::SaveState);
    // A background save that failed fails the next command that changes the disc.
    if (changesFiles && Drive.BackgroundSaveErrno && c.Status == StatusGood) {
        // The stored errno is cleared once reported, so one failed background save fails one
        // command. If this command failed for another reason, the errno waits for the next change.
        FailOnHost(c, sense::WriteError, Drive.BackgroundSaveErrno, THostTask::SaveState);
        Drive.BackgroundSaveErrno = 0;
    }
}

// The first fault that matches, in the order of injection, answers the command, and the handler
// never runs. A negative Opcode or Lba in the fault matches any command or block.
bool TEmulatedRecorder::TakeFault(TCommand &c) {
    uint8_t opcode = c.Cdb[0];
    for (auto it = Faults.begin(); it != Faults.end(); ++it) {
        if (it->Opcode >= 0 && it->Opcode != opcode)
            continue;
        if (it->Lba >= 0) {
            // The length is checked first because the block fields are read here before Run has
            // compared the CDB with its required length.
            if (!CarriesLba(opcode) || c.CdbLength < OpcodeInfo(opcode).CdbLength)
                continue;
            int64_t lba = GetBE32(c.Cdb + 2);
            // A count of zero is taken as one block. A WRITE of 16 blocks at 100 covers 100 to
            // 115, so a fault at 115 strikes and one at 116 does not.
            int64_t blocks = std::max<int64_t>(GetBE16(c.Cdb + 7), 1);
            if (it->Lba < lba || it->Lba >= lba + blocks)
                continue;
        }
        c.Undelivered = it->Unreachable;
        c.OsError = int(std::errc::no_such_device);
        c.Status = it->Status;
        c.Sense = it->Status == StatusCheckCondition ? it->Sense : TSenseCode{};
        // Count is the number of commands the fault still answers. Erasing invalidates the
        // iterator, so the loop must be left right after it.
        if (--it->Count <= 0)
            Faults.erase(it);
        return true;
    }
    return false;
}

void TEmulatedRecorder::Finish(TTransportCall &call, TCommand &c) {
    call.Delivered = true;
    call.OsError = 0;
    call.ScsiStatus = c.Status;
    // The caller may reuse the call structure, so sense from an earlier command must not remain.
    std::memset(call.Sense, 0, sizeof call.Sense);
    call.SenseLength = 0;
    call.Residual = 0;
    call.HostError = c.HostError;
    call.HostTask = c.HostTask;
    if (c.Status == StatusCheckCondition) {
        EncodeFixedSense(c.Sense, c.Progress, call.Sense);
        call.SenseLength = FixedSenseLength;
    }
    if (call.Direction == TDataDirection::In) {
        // The transfer is cut to the shortest of the reply, the allocation length and the host's
        // buffer. A reply of 36 bytes with allocation 255 and a buffer of 96 moves 36 and leaves a
        // residual of 60. After Fail both reply sizes are 0, so the residual is the whole buffer.
        size_t ready = c.DirectReply ? c.DirectReply : c.Reply.size();
        size_t n = std::min<size_t>({ready, c.Alloc, call.Data ? call.DataLength : 0});
        if (n && !c.DirectReply)
            std::memcpy(call.Data, c.Reply.data(), n);
        call.Residual = call.DataLength - uint32_t(n);
    }
    // Dropping the older 100000 entries at once keeps the costly shift of the vector rare, instead
    // of paying for it with each command.
    if (Log.size() >= TraceLimit)
        Log.erase(Log.begin(), Log.begin() + TraceLimit / 2);
    TTraceEntry entry;
    entry.Cdb.assign(c.Cdb, c.Cdb + c.CdbLength);
    entry.Direction = call.Direction;
    entry.Length = call.DataLength;
    entry.Status = c.Status;
    entry.Sense = c.Status == StatusCheckCondition ? c.Sense : TSenseCode{};
    if (c.Out && c.OutLength <= TraceDataLimit)
        entry.Data.assign(c.Out, c.Out + c.OutLength);
    Log.push_back(std::move(entry));
}

// The stop flag is set under Lock so that the saver cannot miss it between testing its condition
// and sleeping. The join happens with Lock free, because the saver may need it to finish a save.
// Flush comes last and takes care of a save the saver left undone.
TEmulatedRecorder::~TEmulatedRecorder() {
    {
        std::lock_guard<std::mutex> hold(Lock);
        StopSaver = true;
        SaverWake.notify_all();
    }
    if (Saver.joinable())
        Saver.join();
    Flush();
}

void TEmulatedRecorder::Flush() {
    std::lock_guard<std::mutex> hold(Lock);
    Drive.Save();
}

// Under Lock.
void TEmulatedRecorder::WakeSaver() {
    // The thread starts with the first save wanted. A notification sent before it waits is not
    // lost, since the wait tests SaveWanted first.
    if (!Saver.joinable())
        Saver = std::thread([this] { SaveInBackground(); });
    SaverWake.notify_all();
}

void TEmulatedRecorder::SaveInBackground() {
    std::unique_lock<std::mutex> lock(Lock);
    for (;;) {
        SaverWake.wait(lock, [this] { return StopSaver || Drive.SaveWanted; });
        if (StopSaver)
            return;
        // Cleared before the snapshot is taken, so a change made while the file is being written
        // can ask for another round.
        Drive.SaveWanted = false;
        TDrive::TStateSnapshot snapshot;
        if (!Drive.TakeSnapshot(&snapshot))
            continue;
        // The file is written with Lock free, so commands go on meanwhile. This thread never holds
        // Lock and SaveLock together.
        lock.unlock();
        std::string error;
        int errorNumber = 0;
        bool saved = false;
        {
            std::lock_guard<std::mutex> saving(Drive.SaveLock);
            saved = Drive.WriteSnapshot(snapshot, &error, &errorNumber);
        }
        lock.lock();
        if (saved) {
            Drive.NoteSaved(snapshot);
        } else {
            Drive.LastError = error;
            // Zero means that no failure is pending, so a failure without an errno is stored as
            // EIO.
            Drive.BackgroundSaveErrno = errorNumber ? errorNumber : EIO;
        }
    }
}

// Only one holder is accepted at a time. When the disc file does not exist yet, the hold is
// counted without a lock, and Apply takes the lock at the first change.
bool TEmulatedRecorder::Hold() {
    std::lock_guard<std::mutex> hold(Lock);
    std::error_code ec;
    if (Holders > 0 || (std::filesystem::exists(Drive.File, ec) && !Drive.HoldDisc()))
        return false;
    ++Holders;
    return true;
}

void TEmulatedRecorder::Unhold() {
    std::lock_guard<std::mutex> hold(Lock);
    if (Holders > 0 && --Holders == 0)
        Drive.ReleaseDisc();
}

void TEmulatedRecorder::Reconfigure(const TOptions &options) {
    std::lock_guard<std::mutex> hold(Lock);
    // Compared before the options are replaced. Speeds are reset only for a new limit, since a
    // reset discards the speed the host selected.
    bool speeds = options.MaxWriteSpeedKBs != Drive.Options.MaxWriteSpeedKBs;
    Drive.Options = options;
    // The wait is counted from the start of the operation and can only shrink: 5000 ms cut to 200
    // ends 200 ms after the start, while a longer setting leaves the running operation alone.
    auto limit = Drive.BusyFrom + std::chrono::milliseconds(options.NotReadyMs);
    Drive.BusyUntil = std::min(Drive.BusyUntil, limit); // a shorter wait applies at once
    if (speeds)
        Drive.ResetSpeeds();
}

TOptions TEmulatedRecorder::Options() const {
    std::lock_guard<std::mutex> hold(Lock);
    return Drive.Options;
}

// A fault with a count of zero or less is ignored. Others queue behind those already waiting.
void TEmulatedRecorder::InjectFault(const TFault &fault) {
    std::lock_guard<std::mutex> hold(Lock);
    if (fault.Count > 0)
        Faults.push_back(fault);
}

void TEmulatedRecorder::ClearFaults() {
    std::lock_guard<std::mutex> hold(Lock);
    Faults.clear();
}

// Returns a copy, so the caller can go through it while other threads run commands.
std::vector<TTraceEntry> TEmulatedRecorder::Trace() const {
    std::lock_guard<std::mutex> hold(Lock);
    return Log;
}

void TEmulatedRecorder::ClearTrace() {
    std::lock_guard<std::mutex> hold(Lock);
    Log.clear();
}

TMedium TEmulatedRecorder::GetMedium() const {
    std::lock_guard<std::mutex> hold(Lock);
    return Drive.Disc.Kind;
}

std::string TEmulatedRecorder::DiscFile() const {
    std::lock_guard<std::mutex> hold(Lock);
    return Drive.File;
}

TWriteStats TEmulatedRecorder::WriteStats() const {
    std::lock_guard<std::mutex> hold(Lock);
    return Drive.WriteStats();
}

} // namespace vdrive
