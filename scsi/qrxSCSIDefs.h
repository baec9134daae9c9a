// The device record, the command request and the drive table entry shared by every
// drive-access routine. Plain records: the routines that act on them take them first.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "wire/disc_info.h"
#include "wire/transport_call.h"

constexpr int MaxDrives = 26;
constexpr int DriveNameSize = 128;
constexpr int DevicePathSize = 260;
constexpr uint32_t IOBufferSize = 131072;
constexpr int ThroughputSlots = 64;

// ASPI request codes and status values kept in TSCSIRequest.
constexpr uint8_t SC_EXEC_SCSI_CMD = 2;
constexpr uint8_t SS_PENDING = 0;
constexpr uint8_t SS_COMP = 1;
constexpr uint8_t SS_ERR = 4;

// Request flags. Wrappers use FlagsDataIn, FlagsDataOut or FlagsNoData.
constexpr uint8_t SRB_DIR_IN = 0x08;
constexpr uint8_t SRB_DIR_OUT = 0x10;
constexpr uint8_t SRB_EVENT_NOTIFY = 0x40;
constexpr uint8_t FlagsDataIn = SRB_EVENT_NOTIFY | SRB_DIR_IN;
constexpr uint8_t FlagsDataOut = SRB_EVENT_NOTIFY | SRB_DIR_OUT;
constexpr uint8_t FlagsNoData = SRB_EVENT_NOTIFY;

// The command request, laid out as the ASPI for Win32 SRB_ExecSCSICmd block with a
// 32-byte sense area. The ASPI layer reads and writes it directly, so in the 32-bit build
// that uses ASPI the offsets are a wire format; 64-bit builds widen the two pointers.
struct TSCSIRequest {
    uint8_t Cmd;
    uint8_t Status;
    uint8_t HaId;
    uint8_t Flags;
    uint32_t Reserved1;
    uint8_t Target;
    uint8_t Lun;
    uint16_t Reserved2;
    uint32_t BufLen;
    void *BufPointer;
    uint8_t SenseLen;
    uint8_t CDBLen;
    uint8_t HaStat;
    uint8_t TargStat;
    void *PostProc;
    uint8_t Reserved3[20];
    uint8_t CDB[16];
    uint8_t SenseArea[32];
};

#if INTPTR_MAX == INT32_MAX
static_assert(sizeof(TSCSIRequest) == 96);
static_assert(offsetof(TSCSIRequest, HaId) == 2 && offsetof(TSCSIRequest, Flags) == 3);
static_assert(offsetof(TSCSIRequest, Target) == 8 && offsetof(TSCSIRequest, Lun) == 9);
static_assert(offsetof(TSCSIRequest, BufLen) == 12 && offsetof(TSCSIRequest, BufPointer) == 16);
static_assert(offsetof(TSCSIRequest, SenseLen) == 20 && offsetof(TSCSIRequest, CDBLen) == 21);
static_assert(offsetof(TSCSIRequest, HaStat) == 22 && offsetof(TSCSIRequest, TargStat) == 23);
static_assert(offsetof(TSCSIRequest, PostProc) == 24 && offsetof(TSCSIRequest, CDB) == 48);
static_assert(offsetof(TSCSIRequest, SenseArea) == 64);
#endif

// One drive found by the scan. Path is the device path that the transport opens
// ("\\.\E:" on Windows, "/dev/sr0" on Linux, "virtual:MEDIUM:FILE" for the virtual recorder).
struct TDriveEntry {
    char Letter;
    uint8_t HostAdapter;
    uint8_t Target;
    uint8_t Lun;
    char Name[DriveNameSize];
    char Path[DevicePathSize];
};

// READ TRACK INFORMATION reply area; the length word and the six address fields are
// converted to host order in place after a completed command.
struct TTrackInfo {
    uint16_t DataLength;
    uint8_t Bytes2To7[6];
    uint32_t TrackStart;
    uint32_t NextWritable;
    uint32_t FreeBlocks;
    uint32_t PacketSize;
    uint32_t TrackSize;
    uint32_t LastRecorded;
    uint8_t Bytes32To37[6];
};
static_assert(offsetof(TTrackInfo, TrackStart) == track_info::TrackStart);
static_assert(offsetof(TTrackInfo, NextWritable) == track_info::NextWritable);
static_assert(offsetof(TTrackInfo, FreeBlocks) == track_info::FreeBlocks);
static_assert(offsetof(TTrackInfo, PacketSize) == track_info::PacketSize);
static_assert(offsetof(TTrackInfo, TrackSize) == track_info::TrackSize);
static_assert(offsetof(TTrackInfo, LastRecorded) == track_info::LastRecorded);
static_assert(offsetof(TTrackInfo, Bytes32To37) == track_info::TrackHigh);
constexpr uint32_t TrackInfoReplySize = 38;

// What the reply's bytes 6 and 7 say of the track.
inline bool TrackIsBlank(const TTrackInfo &t) {
    return (t.Bytes2To7[4] & track_info::BlankBit) != 0;
}
inline bool NextWritableValid(const TTrackInfo &t) {
    return (t.Bytes2To7[5] & track_info::NextWritableValidBit) != 0;
}
// The first sector past what the track holds recorded: its next writable sector while that
// lies inside it, else its end; 0 for a blank track.
inline uint64_t RecordedTrackEnd(const TTrackInfo &t) {
    if (TrackIsBlank(t))
        return 0;
    const uint64_t end = uint64_t(t.TrackStart) + t.TrackSize;
    if (NextWritableValid(t) && t.NextWritable > t.TrackStart && t.NextWritable < end)
        return t.NextWritable;
    return end;
}

// A field of a plain record that threads share: every access is atomic, and assigning the
// whole record copies the value. The copy is not one atomic step: a record is assigned
// only while no job uses it.
template <typename T> struct TAtomicField : std::atomic<T> {
    using std::atomic<T>::operator=;
    constexpr TAtomicField(T value = T{}) noexcept : std::atomic<T>(value) {}
    TAtomicField(const TAtomicField &other) noexcept : std::atomic<T>(other.load()) {}
    TAtomicField &operator=(const TAtomicField &other) noexcept {
        this->store(other.load());
        return *this;
    }
};

struct TMessageQueue; // the component's hidden message window
using TEraseDoneEvent = std::function<void(void *sender, uint8_t deviceId, bool eraseFailed)>;

struct TSCSIDevice {
    TDeviceHandle Handle = 0;
    TMessageQueue *NotifyWindow = nullptr;
    alignas(16) uint8_t IOBuffer[IOBufferSize] = {};
    TDriveEntry Drives[MaxDrives] = {};
    uint8_t DriveCount = 0;
    char DriveLetter = 0;
    bool CloseAfterCommand = false;
    bool Initialized = false;
    bool UseSPTI = false;
    uint8_t SelectedIndex = 0;
    uint8_t HostAdapter = 0;
    uint8_t Target = 0;
    uint8_t Lun = 0;
    TAtomicField<uint8_t> DiscType{0};
    uint8_t Sense[32] = {};
    bool TargetBusy = false;
    bool BurnProof = false;
    TAtomicField<uint16_t> LastSenseCode{0};
    TAtomicField<uint32_t> BufferLength{0};
    TAtomicField<uint32_t> BufferFree{0};
    TTrackInfo TrackInfo = {};
    uint8_t DiscInfo[128] = {};
    uint8_t Configuration[116] = {};
    uint32_t WriteSpeedReport = 0;
    uint32_t ReadSpeedReport = 0;
    uint8_t Capabilities[76] = {};
    char ErrorText[256] = {};
    TEraseDoneEvent OnEraseDone;
    bool EraseQuick = false;
    uint8_t WriteParams[72] = {};
    uint16_t WriteSpeed = 0;
    uint8_t ReadSpeed = 0;
    TAtomicField<bool> TestWrite{false};
    TAtomicField<bool> FinalizeDisc{false};
    TAtomicField<int64_t> SampleTicks[ThroughputSlots] = {};
    TAtomicField<int64_t> SampleBytes[ThroughputSlots] = {};
    TAtomicField<int32_t> SampleIndex{0};
    double MsPerTick = 0;

    // Beyond the ASPI-era record: the device path of the current drive (the transport opens
    // it; DriveLetter stays for Windows), and whether the last command failed in the OS
    // call itself, so that it never reached the drive and no sense came back.
    char DevicePath[DevicePathSize] = {};
    bool TransportFailed = false;
    bool ExclusiveUse = false; // a writing job holds the device: opened exclusively
    int TransportError = 0;    // errno / GetLastError of that failure
    // The last command ended with status 1 (completed); with the fields above, LastOutcome.
    bool CommandCompleted = false;
    // The errno of the last failure of the virtual recorder's own files (its disc file on
    // the host), kept until the next job starts: such a failure is the host's, not the disc's.
    TAtomicField<int> HostError{0};
    TAtomicField<THostTask> HostTask{THostTask::None}; // the file and the task that failed
};
