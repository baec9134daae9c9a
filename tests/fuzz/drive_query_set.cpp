// The queries of the reply fuzz target and the rules each one checks.
#include "drive_query_set.h"

#include "engine/burn_checks.h"
#include "engine/burn_status.h"
#include "scsi/drive_table.h"
#include "scsi/transport.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr const char *DrivePath = "hook:scripted";

// What the last command got back, for the rules of the sense path, and what the commands of
// the running query sent.
struct TLastReply {
    bool Delivered = false;
    uint8_t Status = 0;
    uint8_t Sense[32] = {};
    uint8_t SenseLength = 0;
    int Sent = 0;
    TQueryOutcome SentData;
};
TLastReply Last;

void Add(TQueryOutcome &out, const uint8_t *bytes, size_t size) {
    out.insert(out.end(), bytes, bytes + size);
}

void AddText(TQueryOutcome &out, const char *text) {
    Add(out, reinterpret_cast<const uint8_t *>(text), std::strlen(text));
}

TQueryOutcome Select(TSCSIDevice &dev, uint8_t) {
    TQueryOutcome out{SelectDevice(dev, 0), CanWrite(dev), OffersUnderrunProtection(dev)};
    Add(out, dev.Capabilities, sizeof dev.Capabilities);
    return out;
}

// The scan's INQUIRY and the display name made of it.
TQueryOutcome DriveName(TSCSIDevice &dev, uint8_t) {
    bool answered = Inquiry(dev, dev.IOBuffer);
    TDriveEntry e{};
    FillDriveEntry(e, {'?', DrivePath}, 0, 0, 0, dev.IOBuffer, answered);
    Require(std::memchr(e.Name, 0, sizeof e.Name) != nullptr);
    TQueryOutcome out{answered};
    AddText(out, e.Name);
    return out;
}

TQueryOutcome DiscType(TSCSIDevice &dev, uint8_t) {
    uint8_t type = GetDiscType(dev);
    Require(std::strcmp(DiscTypeName(type), "?") != 0);
    return {type};
}

TQueryOutcome Erasable(TSCSIDevice &dev, uint8_t) { return {IsDiscErasable(dev)}; }

// Never more sessions than the disc information counts, when it came (the only command sent).
TQueryOutcome Sessions(TSCSIDevice &dev, uint8_t) {
    Last.Sent = 0;
    uint16_t sessions = GetSessionCount(dev);
    Require(Last.Sent != 1 || sessions <= (dev.DiscInfo[9] << 8 | dev.DiscInfo[4]));
    return {sessions};
}

TQueryOutcome LastTrack(TSCSIDevice &dev, uint8_t) { return {GetLastTrackNumber(dev)}; }

TQueryOutcome Speeds(TSCSIDevice &dev, uint8_t) {
    return {GetMaxWriteSpeed(dev), GetCurrentWriteSpeed(dev), GetCurrentReadSpeed(dev),
            CanWrite(dev)};
}

// Argument: bit 0 test write, bit 1 underrun protection, bit 2 open, bits 7-3 the disc type.
TQueryOutcome WriteParameters(TSCSIDevice &dev, uint8_t arg) {
    return {SetWriteParameters(dev, arg & 1, arg & 2, uint8_t(arg >> 3), arg & 4)};
}

TQueryOutcome TrackInformation(TSCSIDevice &dev, uint8_t arg) {
    if (!ReadTrackInformation(dev, arg))
        return {false};
    const TTrackInfo &t = dev.TrackInfo;
    return {true,         t.DataLength, t.TrackStart, t.NextWritable,
            t.FreeBlocks, t.PacketSize, t.TrackSize,  t.LastRecorded};
}

TQueryOutcome BufferCapacity(TSCSIDevice &dev, uint8_t) {
    return {ReadBufferCapacity(dev), dev.BufferLength, dev.BufferFree};
}

// Sense bytes of any length and format, as a backend hands them over in a block of exactly
// their length: nothing past them is read (it reads as zero), the codes come from where the
// format keeps them, any code is explained in one line, and an encoded code decodes to itself.
TSenseCode CheckedSense(const uint8_t *bytes, size_t length) {
    const std::vector<uint8_t> exact(bytes, bytes + length);
    const TSenseCode s = DecodeSense(exact.data(), exact.size());
    std::vector<uint8_t> padded(exact);
    padded.resize(length + 64, 0);
    Require(DecodeSense(padded.data(), padded.size()) == s);

    const uint8_t format = padded[0] & 0x7F;
    const bool descriptor = format == 0x72 || format == 0x73;
    Require(s.Key == (padded[descriptor ? 1 : 2] & 0x0F));
    Require(s.Asc == padded[descriptor ? 2 : 12] && s.Ascq == padded[descriptor ? 3 : 13]);
    const std::string line = ExplainSense(s.Key, s.Asc, s.Ascq);
    Require(line.find('\n') == std::string::npos && line.back() == ')');
    uint8_t encoded[FixedSenseLength];
    EncodeFixedSense(s, -1, encoded);
    Require(DecodeSense(encoded, sizeof encoded) == s);
    return s;
}

// A failed command leaves its sense in the device record, decoded as the drive sent it.
TQueryOutcome SenseOfFailure(TSCSIDevice &dev, uint8_t) {
    bool ready = TestUnitReady(dev);
    Require(ready == (Last.Delivered && Last.Status == StatusGood));
    Require(dev.TargetBusy == (Last.Delivered && Last.Status == StatusBusy));
    TSenseCode sent = CheckedSense(Last.Sense, Last.SenseLength);
    TSenseCode expected = Last.Delivered && !ready ? sent : TSenseCode{0, 0, 0};
    Require(LastSense(dev) == expected);
    Require(dev.LastSenseCode == (expected.Asc != 0 ? expected.Asc << 8 | expected.Ascq : 0));
    return {ready, dev.LastSenseCode};
}

// Argument: the image size in 16 MiB steps.
TQueryOutcome BurnChecks(TSCSIDevice &dev, uint8_t arg) {
    static auto ctx = std::make_unique<TBurnContext>();
    ctx->ErrorCode = beNone;
    ctx->ErrorDetail.clear();
    dev.DiscType = GetDiscType(dev);
    bool allowed = CheckBeforeBurn(*ctx, dev, int64_t(arg) << 24);
    Require(allowed == (ctx->ErrorCode == beNone));
    Require(ctx->ErrorDetail.find('\n') == std::string::npos);
    TQueryOutcome out{allowed, ctx->ErrorCode};
    AddText(out, ctx->ErrorDetail.c_str());
    return out;
}

// What `plivanto-cli info` asks, in its order.
TQueryOutcome Info(TSCSIDevice &dev, uint8_t arg) {
    TQueryOutcome out;
    for (auto part : {DiscType, Erasable, Sessions, LastTrack, Speeds}) {
        TQueryOutcome o = part(dev, arg);
        out.insert(out.end(), o.begin(), o.end());
    }
    out.push_back(OffersUnderrunProtection(dev));
    return out;
}
} // namespace

const std::vector<TDriveQuery> &DriveQueries() {
    static const std::vector<TDriveQuery> queries = {
        {"select", Select},
        {"drive-name", DriveName},
        {"disc-type", DiscType},
        {"erasable", Erasable},
        {"sessions", Sessions},
        {"last-track", LastTrack},
        {"speeds", Speeds},
        {"write-parameters", WriteParameters},
        {"track-information", TrackInformation},
        {"buffer-capacity", BufferCapacity},
        {"sense-of-failure", SenseOfFailure},
        {"burn-checks", BurnChecks},
        {"info", Info},
    };
    return queries;
}

void InstallDrive(std::function<void(TTransportCall &call)> answer) {
    SetTransportHook([answer = std::move(answer)](TTransportCall &call) {
        if (call.Direction == TDataDirection::Out && call.Data != nullptr)
            Add(Last.SentData, static_cast<const uint8_t *>(call.Data), call.DataLength);
        answer(call);
        Last.Delivered = call.Delivered;
        Last.Status = call.ScsiStatus;
        std::memcpy(Last.Sense, call.Sense, sizeof Last.Sense);
        Last.SenseLength = call.SenseLength;
        ++Last.Sent;
    });
}

TQueryOutcome RunQuery(const TDriveQuery &query, TSCSIDevice &dev, uint8_t arg) {
    Last.SentData.clear();
    TQueryOutcome out = query.Run(dev, arg);
    out.insert(out.end(), Last.SentData.begin(), Last.SentData.end());
    return out;
}

std::unique_ptr<TSCSIDevice> NewSelectedDevice() {
    auto dev = std::make_unique<TSCSIDevice>();
    dev->Initialized = true;
    dev->UseSPTI = true;
    dev->CloseAfterCommand = true;
    dev->DriveCount = 1;
    FillDriveEntry(dev->Drives[0], {'?', DrivePath}, 0, 0, 0, dev->IOBuffer, false);
    InstallDrive([](TTransportCall &call) { call.Delivered = false; });
    SelectDevice(*dev, 0);
    return dev;
}

void SoilReplyBuffers(TSCSIDevice &dev) {
    std::memset(dev.IOBuffer, 0xA5, sizeof dev.IOBuffer);
    std::memset(dev.DiscInfo, 0xA5, sizeof dev.DiscInfo);
    std::memset(dev.Configuration, 0xA5, sizeof dev.Configuration);
    std::memset(&dev.TrackInfo, 0xA5, sizeof dev.TrackInfo);
}
