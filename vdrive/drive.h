// The recorder's inside: the drive state that command handlers work on, the command as a
// handler sees it, and the handlers, grouped by command family.
#pragma once
#include "vdrive/disc_file.h"
#include "vdrive/host_file.h"
#include "wire/bytes.h"

#include <array>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vdrive {

using Clock = std::chrono::steady_clock;

struct TCommand {
    const uint8_t *Cdb = nullptr;
    uint8_t CdbLength = 0;
    const uint8_t *Out = nullptr; // parameter data from the host
    uint32_t OutLength = 0;
    std::vector<uint8_t> Reply; // data for the host, cut to Alloc and the host's buffer
    uint8_t *In = nullptr;      // the host's buffer for data in
    uint32_t InLength = 0;
    uint32_t DirectReply = 0;    // bytes put straight into In instead of Reply (sectors read)
    uint32_t Alloc = UINT32_MAX; // allocation length of the CDB
    uint8_t Status = StatusGood;
    TSenseCode Sense{};
    int Progress = -1;            // sense-key-specific progress indication, 0..65535
    Clock::time_point ReturnAt{}; // the command completes no earlier than this
    bool Undelivered = false;     // the transport call itself fails, with OsError
    int OsError = 0;
    int HostError = 0;                    // errno when the recorder's own files failed
    THostTask HostTask = THostTask::None; // and which file, doing what
    Clock::time_point Arrived{};          // when the command reached the drive
};

// CHECK CONDITION with this sense.
void Fail(TCommand &c, TSenseCode s);
// CHECK CONDITION with this sense, caused by the errno of this task on the host's files.
void FailOnHost(TCommand &c, TSenseCode s, int error, THostTask task);

constexpr size_t WritePageSize = 52; // page 05h with page length 32h

// The session a cue sheet laid out for session at once: its data track's first block and
// the lead-out's.
struct TCue {
    int64_t Start = 0;
    int64_t LeadOut = 0;
};

class TDrive {
  public:
    TDrive(const std::string &file, const TOptions &options);
    bool Load(TMedium m, std::string *error);

    TOptions Options;
    std::string File;
    TDisc Disc;
    std::optional<TDisc> Simulated; // a test write records into this copy only
    TSectorFile Sectors;
    std::array<uint8_t, WritePageSize> WritePage{};
    std::optional<TCue> Cue; // session at once under way

    uint16_t WriteKBs = 0, ReadKBs = 0;
    bool FullSpeed = true; // at the maximum: as fast as the host allows
    Clock::time_point BufferEmptyAt{};

    bool TrayOpen = false, Prevented = false;
    Clock::time_point TrayOpenedAt{};
    Clock::time_point BusyFrom{}, BusyUntil{};
    TSenseCode BusySense{};

    const TMediumInfo &Info() const { return InfoOf(Disc.Kind); }
    bool TestWrite() const { return WritePage[2] & 0x10; }
    TDisc &Target(); // what writes and closing change: the disc, or its test-write copy

    std::vector<uint16_t> WriteSteps() const; // ascending, kB/s
    uint16_t MaxWriteKBs() const;
    void ResetSpeeds();
    void SelectWriteSpeed(uint32_t kbs, bool atMax);

    uint32_t BufferUsed(Clock::time_point now) const;
    // Accepts a write of this many bytes into the buffer; returns when it may complete.
    Clock::time_point FillBuffer(uint64_t bytes, Clock::time_point now);
    TWriteStats WriteStats() const;

    // Blanking, formatting: NOT READY with this sense for the configured time.
    void StartLongOperation(TSenseCode s);
    void StartLongOperation(TSenseCode s, Clock::time_point until);
    bool Busy(Clock::time_point now) const { return now < BusyUntil; }
    int BusyProgress(Clock::time_point now) const;
    bool TrayIsOpen(Clock::time_point now);

    // A recorder changes the disc only while it holds it: it locks the disc file against
    // every other recorder, then reads the disc as the last holder left it. Holding is set
    // as well when the host cannot lock the file at all. False: another holds the disc.
    bool HoldDisc();
    void ReleaseDisc(); // saves what is not on file first
    bool Holding = false;
    bool MakesFolder = false; // the default disc's folder is made when it is first written
    // Reads the state file again when another recorder changed it; `always` also when the
    // file looks unchanged.
    void Refresh(bool always);

    // The disc changed: save FILE.state now, or leave it to the recorder's background save
    // (SaveWanted, at most once a second), which keeps the host's file system off the path of
    // each WRITE. A save that fails sets SaveFailed; saving waits while the disc is not held.
    void Changed(bool saveNow = true);
    bool Save();
    bool Dirty() const { return ChangeCount != SavedCount; }
    bool SaveFailed = false;
    int SaveErrno = 0; // errno of the failed save, for the host error
    std::string LastError;

    // The background save: a snapshot taken under the recorder's lock, written under
    // SaveLock alone, then noted under the recorder's lock again. A snapshot older than what
    // is on file, or taken before the disc was let go, is not written.
    struct TStateSnapshot {
        std::string Text;
        uint64_t Count = 0;
        uint64_t Epoch = 0;
    };
    bool SaveWanted = false;
    bool SavedSinceHeld = false;
    int BackgroundSaveErrno = 0; // a background save failed: the next change fails with it
    bool TakeSnapshot(TStateSnapshot *s);
    bool WriteSnapshot(const TStateSnapshot &s, std::string *error, int *errorNumber);
    void NoteSaved(const TStateSnapshot &s);
    std::mutex SaveLock;

  private:
    bool ReadDisc(std::string *error);
    void CountWrite(uint64_t bytes, Clock::time_point now);
    struct {
        uint64_t Bytes = 0;
        Clock::time_point First{};
        uint32_t Underruns = 0;
        int MinFill = -1;
        bool Filled = false;
    } Written;
    TMedium Named = TMedium::DVDPlusRW; // the medium of the drive address
    TDiscLock DiscLock;
    TStateStamp Stamp; // the state file as this recorder last read or wrote it
    std::string StateText;
    Clock::time_point SavedAt{};
    uint64_t ChangeCount = 0, SavedCount = 0;
    uint64_t WrittenCount = 0, SaveEpoch = 0; // under SaveLock
};

using THandler = void (*)(TDrive &, TCommand &);

// Identification and unit control (cmd_identify.cpp).
void Inquiry(TDrive &, TCommand &);
void RequestSense(TDrive &, TCommand &);
void TestUnitReady(TDrive &, TCommand &);
void RezeroUnit(TDrive &, TCommand &);
void StartStopUnit(TDrive &, TCommand &);
void PreventAllowRemoval(TDrive &, TCommand &);
void GetEventStatusNotification(TDrive &, TCommand &);
// Features and profiles (cmd_config.cpp).
void GetConfiguration(TDrive &, TCommand &);
// Data transfer (cmd_readwrite.cpp).
void Read10(TDrive &, TCommand &);
void Write10(TDrive &, TCommand &);
void SynchronizeCache(TDrive &, TCommand &);
void ReadCapacity(TDrive &, TCommand &);
// Mode pages 05h and 2Ah (cmd_mode.cpp).
void ModeSense10(TDrive &, TCommand &);
void ModeSelect10(TDrive &, TCommand &);
std::array<uint8_t, WritePageSize> DefaultWritePage(TMedium m);
// Disc, track and TOC information (cmd_discinfo.cpp).
void ReadDiscInformation(TDrive &, TCommand &);
void ReadTrackInformation(TDrive &, TCommand &);
void ReadTocPmaAtip(TDrive &, TCommand &);
void ReadDiscStructure(TDrive &, TCommand &);
// Closing, reserving, blanking, formatting (cmd_closing.cpp).
void CloseTrackSession(TDrive &, TCommand &);
void ReserveTrack(TDrive &, TCommand &);
void Blank(TDrive &, TCommand &);
void FormatUnit(TDrive &, TCommand &);
void ReadFormatCapacities(TDrive &, TCommand &);
void SendDvdStructure(TDrive &, TCommand &);
// Session at once on CD (cmd_cue.cpp): the blocks at the start of a write that fall in the
// pre-gap, which the host sends and the disc does not keep; the session's end.
void SendCueSheet(TDrive &, TCommand &);
uint32_t SkipCuePregap(const TDrive &d, uint32_t lba, uint32_t blocks);
void EndCueSession(TDrive &d);
// Speed, streaming, laser calibration and the drive buffer (cmd_speed.cpp).
void SetCdSpeed(TDrive &, TCommand &);
void SetStreaming(TDrive &, TCommand &);
void ReadBufferCapacity(TDrive &, TCommand &);
void GetPerformance(TDrive &, TCommand &);
void SendOpcInformation(TDrive &, TCommand &);

} // namespace vdrive
