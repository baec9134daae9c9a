// SET CD SPEED, SET STREAMING, GET PERFORMANCE, SEND OPC INFORMATION and READ BUFFER CAPACITY.
#include "vdrive/drive.h"

#include <algorithm>

namespace vdrive {
namespace {

constexpr uint16_t MaximumSpeed = 0xFFFF;

void ChooseRead(TDrive &d, uint64_t kbs) {
    d.ReadKBs = uint16_t(std::min<uint64_t>(kbs, d.Info().MaxReadKBs));
}

// A request at or above the medium's maximum means "as fast as possible".
void ChooseWrite(TDrive &d, uint64_t kbs) {
    if (d.WriteSteps().empty())
        return;
    if (kbs >= d.MaxWriteKBs())
        d.SelectWriteSpeed(MaximumSpeed, true);
    else
        d.SelectWriteSpeed(uint32_t(kbs), false);
}

} // namespace

// Speeds in kB/s; FFFFh (and 0) ask for the maximum.
void SetCdSpeed(TDrive &d, TCommand &c) {
    uint16_t read = GetBE16(c.Cdb + 2), write = GetBE16(c.Cdb + 4);
    ChooseRead(d, read == 0 ? MaximumSpeed : read);
    ChooseWrite(d, write == 0 ? MaximumSpeed : write);
}

// One SET STREAMING performance descriptor (MMC-5): speed = size (kB) / time (ms) * 1000.
void SetStreaming(TDrive &d, TCommand &c) {
    uint32_t length = GetBE16(c.Cdb + 9);
    if (c.Cdb[8] != 0) {
        Fail(c, sense::InvalidFieldInCdb);
        return;
    }
    if (length < 28 || c.OutLength < length) {
        Fail(c, sense::ParameterListLengthError);
        return;
    }
    const uint8_t *p = c.Out;
    if (p[0] & 0x04) { // RDD: back to the drive's defaults
        d.ResetSpeeds();
        return;
    }
    uint32_t readSize = GetBE32(p + 12), readTime = GetBE32(p + 16);
    uint32_t writeSize = GetBE32(p + 20), writeTime = GetBE32(p + 24);
    if ((readSize && !readTime) || (writeSize && !writeTime)) {
        Fail(c, sense::InvalidFieldInParameterList);
        return;
    }
    if (readSize)
        ChooseRead(d, uint64_t(readSize) * 1000 / readTime);
    if (writeSize)
        ChooseWrite(d, uint64_t(writeSize) * 1000 / writeTime);
}

void ReadBufferCapacity(TDrive &d, TCommand &c) {
    c.Alloc = GetBE16(c.Cdb + 7);
    uint32_t total = d.Options.BufferBytes;
    uint32_t free = total - d.BufferUsed(Clock::now());
    c.Reply.assign(12, 0);
    PutBE16(c.Reply.data(), 10);
    if (c.Cdb[1] & 0x01) { // Block: available space in blocks
        PutBE32(c.Reply.data() + 8, free / 2048);
        return;
    }
    PutBE32(c.Reply.data() + 4, total);
    PutBE32(c.Reply.data() + 8, free);
}

// Type 00h, nominal performance: one descriptor over the whole disc at the fastest read or
// write (Write bit); type 03h: a write speed descriptor per step of page 2Ah, fastest first.
void GetPerformance(TDrive &d, TCommand &c) {
    uint8_t type = c.Cdb[10];
    uint32_t wanted = GetBE16(c.Cdb + 8);
    uint32_t end = d.Disc.Capacity ? d.Disc.Capacity - 1 : 0;
    bool write = c.Cdb[1] & 0x04;
    c.Reply.assign(8, 0);
    if (type == 0x00 && !(c.Cdb[1] & 0x03)) {
        uint32_t kbs = write ? d.MaxWriteKBs() : d.Info().MaxReadKBs;
        c.Reply[4] = write ? 0x02 : 0x00;
        if (wanted > 0) {
            c.Reply.resize(24, 0);
            PutBE32(&c.Reply[12], kbs);
            PutBE32(&c.Reply[16], end);
            PutBE32(&c.Reply[20], kbs);
        }
    } else if (type == 0x03) {
        auto steps = d.WriteSteps();
        for (auto it = steps.rbegin(); it != steps.rend() && wanted > 0; ++it, --wanted) {
            size_t at = c.Reply.size();
            c.Reply.resize(at + 16, 0);
            PutBE32(&c.Reply[at + 4], end);
            PutBE32(&c.Reply[at + 8], d.Info().MaxReadKBs);
            PutBE32(&c.Reply[at + 12], *it);
        }
    } else {
        Fail(c, sense::InvalidFieldInCdb);
        return;
    }
    PutBE32(c.Reply.data(), uint32_t(c.Reply.size() - 4));
}

// The laser calibration a drive runs before writing: nothing to model.
void SendOpcInformation(TDrive &, TCommand &) {}

} // namespace vdrive
