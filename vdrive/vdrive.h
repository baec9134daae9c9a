// The virtual recorder: an emulated MMC drive that keeps its disc in a file.
//
// A recorder is named by a spec "virtual:MEDIUM:FILE". FILE holds the disc's sectors (2048
// bytes each, from LBA 0); "FILE.state" beside it holds the rest of the disc (medium,
// capacity, sessions, tracks, status). One recorder object exists per spec for the life of
// the process; the transport reaches it through the entry points of backend.h, and tests
// reach the same object through Attach/Find to configure it, inject faults and read its
// command trace.
#pragma once
#include "wire/sense.h"
#include "wire/transport_call.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vdrive {

enum class TMedium : uint8_t {
    CDR,
    CDRW,
    DVDR,
    DVDRW,   // sequential recording
    DVDRWRO, // restricted overwrite
    DVDPlusR,
    DVDPlusRDL,
    DVDPlusRW,
    DVDRAM,
    BDR,
    BDRE,
    CDROM,
    DVDROM,
    BDROM,
};

// "cd-r", "dvd+rw", ... as the drive spec writes them.
const char *MediumName(TMedium m);
bool ParseMedium(const std::string &name, TMedium *m);
// The MMC profile number of a medium (0009h for CD-R, ...).
uint16_t ProfileOf(TMedium m);
bool IsReadOnly(TMedium m);

// Splits "virtual:MEDIUM:FILE"; False with a one-line reason when it is malformed
// ("unknown medium 'xyz'", ...).
bool ParseSpec(const std::string &spec, TMedium *medium, std::string *file, std::string *error);

// The drive string of the scan's virtual recorder: PLIVANTO_VIRTUAL_DRIVE when set (empty string
// for "none"), else a DVD+RW in a disc file under the user's state directory, or under a
// temporary directory when there is no home.
std::string DefaultSpec();

struct TOptions {
    uint32_t CapacitySectors = 0;    // 0: the medium's usual capacity
    bool HasGetConfiguration = true; // False: GET CONFIGURATION is an unknown command
    uint32_t BufferBytes = 4u << 20; // drive buffer that writes fill and the speed drains
    uint32_t NotReadyMs = 1500;      // how long blanking and formatting keep it not ready
    uint16_t MaxWriteSpeedKBs = 0;   // 0: the medium's usual maximum
    bool Throttle = true;            // write no faster than the chosen speed
    bool ThrottleTopSpeed = false;   // also at the top speed (else as fast as the host sends)
    bool UnderrunProtection = true;  // offered in page 2Ah byte 4 bit 7
    bool Writer = true;              // False: a reader, with no write feature or write bit
    uint32_t TrayOpenMs = 3000;      // an ejected tray closes again after this (0: on load)
};

// The options of a recorder that a program attaches by drive string (the transport's open):
// the defaults, but for PLIVANTO_VIRTUAL_PACE=KBS (1 to 65535) a top write speed of KBS kB/s
// held as a real recorder holds it, so that benchmarks can pace plivanto-cli's burns.
TOptions EnvironmentOptions();

// An injected fault: the next Count commands matching Opcode (-1: any) and, for commands
// that carry an LBA, Lba (-1: any) get Status with Sense instead of their normal answer.
// With Unreachable they never reach the drive: the transport call fails as if the device
// had vanished (Delivered false, OsError ENODEV), and nothing lands in the trace.
struct TFault {
    int Opcode = -1;
    int64_t Lba = -1;
    int Count = 1;
    uint8_t Status = StatusCheckCondition; // or StatusBusy (no sense)
    TSenseCode Sense = {};
    bool Unreachable = false;
};

struct TTraceEntry {
    std::vector<uint8_t> Cdb;
    TDataDirection Direction = TDataDirection::None;
    uint32_t Length = 0;
    uint8_t Status = 0;
    TSenseCode Sense = {};
    // The parameter data the host sent with the command, when it is a short list (FORMAT
    // UNIT, MODE SELECT, ...); empty for longer transfers such as written sectors.
    std::vector<uint8_t> Data;
};

// What the drive buffer went through while writes were held to the drive's speed, counted
// from the recorder's start: the figures a benchmark checks the burn engine against.
struct TWriteStats {
    uint64_t Bytes = 0;      // written through the throttled buffer
    double Seconds = 0;      // from the first such write's arrival until the buffer ran out
    uint32_t Underruns = 0;  // writes that found the buffer empty after it had first filled
    int MinFillPercent = -1; // lowest fill a write found once the buffer had filled
};

class TRecorder;

// Creates the recorder of a spec, or returns the one that exists; options apply to a new
// recorder only (use Reconfigure on an existing one). nullptr with a reason when the string
// is malformed or a ROM medium's FILE is missing.
std::shared_ptr<TRecorder> Attach(const std::string &spec, std::string *error = nullptr,
                                  const TOptions &options = {});
std::shared_ptr<TRecorder> Find(const std::string &spec);
// Drops a recorder so that the next Attach reads its files afresh (tests).
void Forget(const std::string &spec);

class TRecorder {
  public:
    virtual ~TRecorder() = default;
    virtual void Execute(TTransportCall &call) = 0;
    virtual void Reconfigure(const TOptions &options) = 0;
    virtual TOptions Options() const = 0;
    virtual void InjectFault(const TFault &fault) = 0;
    virtual void ClearFaults() = 0;
    virtual std::vector<TTraceEntry> Trace() const = 0;
    virtual void ClearTrace() = 0;
    virtual TMedium GetMedium() const = 0;
    virtual std::string DiscFile() const = 0;
    virtual TWriteStats WriteStats() const = 0;
};

} // namespace vdrive
