// READ (10), WRITE (10), SYNCHRONIZE CACHE, READ CAPACITY.
#include "vdrive/drive.h"

#include <cerrno>

namespace vdrive {

constexpr uint32_t BlockSize = 2048;
// A drive tries a damaged sector again and again before it gives up on it: seconds on a real
// one, a moment here, enough to tell such a read from a good one.
constexpr auto UnreadableRetryTime = std::chrono::milliseconds(20);

void Read10(TDrive &d, TCommand &c) {
    uint32_t lba = GetBE32(c.Cdb + 2);
    uint32_t blocks = GetBE16(c.Cdb + 7);
    TSenseCode s = CheckRead(d.Disc, lba, blocks);
    if (!s.Key && HitsUnreadable(d.Disc, lba, blocks)) {
        s = sense::UnrecoveredReadError;
        if (d.Options.Throttle)
            c.ReturnAt = c.Arrived + UnreadableRetryTime;
    }
    if (s.Key) {
        Fail(c, s);
        return;
    }
    uint32_t bytes = blocks * BlockSize;
    // Sectors go straight into the host's buffer when it holds them all.
    uint8_t *into = c.In;
    if (c.InLength >= bytes) {
        c.DirectReply = bytes;
    } else {
        c.Reply.resize(bytes);
        into = c.Reply.data();
    }
    if (blocks && !d.Sectors.Read(lba, blocks, into))
        FailOnHost(c, sense::UnrecoveredReadError, errno, THostTask::ReadDisc);
}

void Write10(TDrive &d, TCommand &c) {
    uint32_t lba = GetBE32(c.Cdb + 2);
    uint32_t blocks = GetBE16(c.Cdb + 7);
    uint64_t bytes = uint64_t(blocks) * BlockSize;
    if (c.OutLength < bytes) {
        Fail(c, sense::InvalidFieldInCdb);
        return;
    }
    // Restricted overwrite records whole packets: a drive refuses a transfer of a part.
    if (!d.Info().Sequential && blocks % d.Info().Align) {
        Fail(c, sense::InvalidFieldInCdb);
        return;
    }
    const uint8_t *data = c.Out;
    if (uint32_t pregap = SkipCuePregap(d, lba, blocks)) {
        lba += pregap;
        blocks -= pregap;
        data += size_t(pregap) * BlockSize;
        if (blocks == 0) {
            c.ReturnAt = d.FillBuffer(bytes, Clock::now());
            return;
        }
    }
    TDisc &target = d.Target();
    TSenseCode s = CheckWrite(target, lba, blocks);
    if (s.Key) {
        Fail(c, s);
        return;
    }
    if (blocks == 0)
        return;
    if (!d.TestWrite()) {
        if (!d.Sectors.Write(lba, blocks, data)) {
            FailOnHost(c, sense::WriteError, errno, THostTask::WriteDisc);
            return;
        }
        ApplyWrite(target, lba, blocks);
        d.Changed(false);
    } else {
        ApplyWrite(target, lba, blocks);
    }
    // The data reached the drive's buffer when the command arrived; the time the disc file
    // took to take it is the host's, not the drive's.
    c.ReturnAt = d.FillBuffer(bytes, c.Arrived);
}

// Without Immed the command returns once the buffer is written out; with Immed it returns at
// once and the drive answers "long write in progress" until then, as recorders do. On CD track
// at once it also ends the track being written (run-out).
void SynchronizeCache(TDrive &d, TCommand &c) {
    if (!IsReadOnly(d.Disc.Kind)) {
        EndCueSession(d);
        FinishCdTrack(d.Target());
        if (!d.TestWrite())
            d.Changed(true);
    }
    if (!(c.Cdb[1] & 0x02))
        c.ReturnAt = d.BufferEmptyAt;
    else if (d.BufferEmptyAt > c.Arrived)
        d.StartLongOperation(sense::LongWriteInProgress, d.BufferEmptyAt);
}

void ReadCapacity(TDrive &d, TCommand &c) {
    c.Reply.assign(8, 0);
    PutBE32(c.Reply.data(), LastReadableBlock(d.Disc));
    PutBE32(c.Reply.data() + 4, BlockSize);
}

} // namespace vdrive
