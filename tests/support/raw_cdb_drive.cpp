// The raw-CDB driver of the virtual recorder and the sense check of its replies.
#include "raw_cdb_drive.h"
#include "vdrive/backend.h"
#include "virtual_drive_address.h"

#include <cstdio>
#include <thread>

namespace fs = std::filesystem;

namespace vtest {

vdrive::TOptions TDrive::QuickOptions() {
    vdrive::TOptions o;
    o.NotReadyMs = 50;
    o.Throttle = false;
    return o;
}

vdrive::TOptions TDrive::SmallDisc(uint32_t capacitySectors) {
    auto o = QuickOptions();
    o.CapacitySectors = capacitySectors;
    return o;
}

// The address is forgotten before it is attached and again in the destructor, so nothing
// registered under it is meant to pass from one TDrive to the next.
TDrive::TDrive(const std::string &medium, const fs::path &file, const vdrive::TOptions &options)
    : Spec(VirtualDriveAddress(medium, file)), File(file) {
    vdrive::Forget(Spec);
    Open(options);
}

TDrive::~TDrive() {
    if (Handle != InvalidDeviceHandle)
        VirtualClose(Handle);
    vdrive::Forget(Spec);
}

// Both failures are recorded with ADD_FAILURE, which does not end the test: after a failed attach
// the open is still tried, and the constructor still completes.
void TDrive::Open(const vdrive::TOptions &options) {
    std::string error;
    Recorder = vdrive::Attach(Spec, &error, options);
    if (!Recorder)
        ADD_FAILURE() << "attach " << Spec << ": " << error;
    int osError = 0;
    if (!VirtualOpen(Spec.c_str(), &Handle, &osError))
        ADD_FAILURE() << "open " << Spec << ": " << osError;
}

// The old handle is closed first, so a drive that already holds itself exclusively can be reopened
// exclusively without being refused by its own hold. After a failed open the handle is marked
// invalid, which keeps the destructor from closing it a second time.
int TDrive::Reopen(bool exclusive) {
    VirtualClose(Handle);
    int osError = 0;
    if (!VirtualOpen(Spec.c_str(), &Handle, &osError, exclusive))
        Handle = InvalidDeviceHandle;
    return osError;
}

// The handle and this object's share of the recorder go before Forget, so that Open starts with a
// new recorder and not with one still held here. What the disc held must then come from its files.
void TDrive::Reattach(const vdrive::TOptions &options) {
    VirtualClose(Handle);
    Recorder.reset();
    vdrive::Forget(Spec);
    Open(options);
}

TReply TDrive::Send(std::vector<uint8_t> cdb, TDataDirection dir, uint32_t length,
                    const uint8_t *out) {
    // Filled with EE, not zero, so that a reply byte the drive never wrote does not pass for a
    // real zero.
    std::vector<uint8_t> buffer(length, 0xEE);
    if (out)
        std::copy(out, out + length, buffer.begin());
    TTransportCall call;
    call.Cdb = cdb.data();
    call.CdbLength = uint8_t(cdb.size());
    call.Direction = dir;
    call.Data = length ? buffer.data() : nullptr;
    call.DataLength = length;
    VirtualSend(Handle, call);
    TReply r;
    r.Delivered = call.Delivered;
    r.OsError = call.OsError;
    r.Status = call.ScsiStatus;
    r.SenseBytes.assign(call.Sense, call.Sense + call.SenseLength);
    // Fixed-format sense has the key in the low four bits of byte 2, ASC in byte 12 and ASCQ in
    // byte 13, hence at least 14 bytes. With fewer, Sense stays all zero and only SenseBytes shows
    // what came.
    if (call.SenseLength >= 14)
        r.Sense = {uint8_t(call.Sense[2] & 0x0F), call.Sense[12], call.Sense[13]};
    r.Residual = call.Residual;
    r.HostError = call.HostError;
    r.HostTask = call.HostTask;
    // Only the bytes that arrived are kept: 255 asked for with a residual of 200 gives 55 bytes of
    // Data. Tests that index Data rely on this size.
    if (dir == TDataDirection::In)
        r.Data.assign(buffer.begin(), buffer.begin() + (length - call.Residual));
    return r;
}

TReply TDrive::In(std::vector<uint8_t> cdb, uint32_t length) {
    return Send(std::move(cdb), TDataDirection::In, length, nullptr);
}

TReply TDrive::Out(std::vector<uint8_t> cdb, const std::vector<uint8_t> &data) {
    return Send(std::move(cdb), TDataDirection::Out, uint32_t(data.size()), data.data());
}

TReply TDrive::None(std::vector<uint8_t> cdb) {
    return Send(std::move(cdb), TDataDirection::None, 0, nullptr);
}

// The count goes big-endian into bytes 7 and 8, so 400 blocks become 01 90 with 819200 bytes of
// data. It must fit 16 bits, or the CDB and the data would disagree.
TReply TDrive::Write(uint32_t lba, uint32_t blocks, uint8_t fill) {
    std::vector<uint8_t> cdb(10, 0);
    cdb[0] = op::Write10;
    PutBE32(&cdb[2], lba);
    PutBE16(&cdb[7], uint16_t(blocks));
    return Out(cdb, std::vector<uint8_t>(size_t(blocks) * 2048, fill));
}

TReply TDrive::Read(uint32_t lba, uint32_t blocks) {
    std::vector<uint8_t> cdb(10, 0);
    cdb[0] = op::Read10;
    PutBE32(&cdb[2], lba);
    PutBE16(&cdb[7], uint16_t(blocks));
    return In(cdb, blocks * 2048);
}

TReply TDrive::DiscInfo(uint16_t alloc) {
    return In({op::ReadDiscInformation, 0, 0, 0, 0, 0, 0, uint8_t(alloc >> 8), uint8_t(alloc), 0},
              alloc);
}

// The type in byte 1 tells the drive how to read the number in bytes 2 to 5, as an address or as a
// track.
TReply TDrive::TrackInfo(uint8_t type, uint32_t number, uint16_t alloc) {
    std::vector<uint8_t> cdb{op::ReadTrackInformation, type,           0, 0, 0, 0, 0,
                             uint8_t(alloc >> 8),      uint8_t(alloc), 0};
    PutBE32(&cdb[2], number);
    return In(cdb, alloc);
}

TReply TDrive::Close(uint8_t function, uint16_t track) {
    return None(
        {op::CloseTrackSession, 0, function, 0, uint8_t(track >> 8), uint8_t(track), 0, 0, 0, 0});
}

// Bit 1 of byte 1 lets the drive answer before the flush is done. Address and block count stay
// zero, which means the whole cache.
TReply TDrive::SyncCache(bool immediate) {
    return None({op::SynchronizeCache, uint8_t(immediate ? 0x02 : 0), 0, 0, 0, 0, 0, 0, 0, 0});
}

TReply TDrive::ModeSense(uint8_t pageAndControl, uint16_t alloc) {
    return In(
        {op::ModeSense10, 0, pageAndControl, 0, 0, 0, 0, uint8_t(alloc >> 8), uint8_t(alloc), 0},
        alloc);
}

TReply TDrive::SetMultiSession(uint8_t multi, bool testWrite) {
    return EditWritePage([&](uint8_t *page) {
        // The top two bits are the multi-session field and the other six are kept: 05 with multi 3
        // becomes C5.
        page[3] = uint8_t((page[3] & 0x3F) | multi << 6);
        // Bit 4 is the test-write flag; it is cleared first, so a false argument also switches off
        // an earlier test write.
        page[2] = uint8_t((page[2] & ~0x10) | (testWrite ? 0x10 : 0));
    });
}

TReply TDrive::WaitReady() {
    TReply r;
    // 2000 polls 5 ms apart give up after some 10 seconds and return the last not-ready reply, so
    // callers must check it.
    for (int i = 0; i < 2000; ++i) {
        r = None({op::TestUnitReady, 0, 0, 0, 0, 0});
        // An error other than not ready will not pass by waiting, so it goes back at once.
        if (r.Good() || !IsNotReady(r.Sense))
            return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return r;
}

::testing::AssertionResult HasSense(const TReply &reply, TSenseCode code) {
    auto hex = [](unsigned v) {
        char text[4];
        std::snprintf(text, sizeof text, "%02x", v);
        return std::string(text);
    };
    std::string got = "status " + hex(reply.Status) + ", sense " + hex(reply.Sense.Key) + "/" +
                      hex(reply.Sense.Asc) + "/" + hex(reply.Sense.Ascq);
    // The status must match as well: the right sense bytes beside any status but CHECK CONDITION
    // do not count.
    if (reply.Delivered && reply.Status == StatusCheckCondition && reply.Sense.Key == code.Key &&
        reply.Sense.Asc == code.Asc && reply.Sense.Ascq == code.Ascq)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected sense " << hex(code.Key) << "/" << hex(code.Asc) << "/" << hex(code.Ascq)
           << ", got " << got;
}

} // namespace vtest
