// The recorder's drive state: speeds, the drive buffer, long operations, the tray.
#include "vdrive/drive.h"

#include <algorithm>
#include <cerrno>

namespace vdrive {

// Both forms of reply are dropped, so Finish reports no data even if the handler had already
// prepared some.
void Fail(TCommand &c, TSenseCode s) {
    c.Status = StatusCheckCondition;
    c.Sense = s;
    c.Reply.clear();
    c.DirectReply = 0;
}

void FailOnHost(TCommand &c, TSenseCode s, int error, THostTask task) {
    Fail(c, s);
    c.HostError = error != 0 ? error : EIO;
    c.HostTask = task;
}

TDrive::TDrive(const std::string &file, const TOptions &options) : Options(options), File(file) {}

// The copy is made at the first use in test mode and kept, so later test writes continue where
// earlier ones ended. The first call after test mode is switched off discards it.
TDisc &TDrive::Target() {
    if (!TestWrite()) {
        Simulated.reset();
        return Disc;
    }
    if (!Simulated)
        Simulated = Disc;
    return *Simulated;
}

// A reader has no write speed: its capabilities page reports 0 for every write speed.
std::vector<uint16_t> TDrive::WriteSteps() const {
    if (!Options.Writer)
        return {};
    std::vector<uint16_t> steps = Info().WriteSteps;
    // The limit becomes the top step itself: steps 2, 4, 8 with a limit of 5 give 2, 4, 5, and
    // with 10 give 2, 4, 8, 10. Zero means no limit.
    uint16_t cap = Options.MaxWriteSpeedKBs;
    if (cap && !steps.empty()) {
        std::erase_if(steps, [cap](uint16_t s) { return s > cap; });
        if (steps.empty() || steps.back() != cap)
            steps.push_back(cap);
    }
    return steps;
}

uint16_t TDrive::MaxWriteKBs() const {
    auto steps = WriteSteps();
    return steps.empty() ? 0 : steps.back();
}

void TDrive::ResetSpeeds() {
    ReadKBs = Info().MaxReadKBs;
    SelectWriteSpeed(0xFFFF, true);
}

// Takes the fastest step not above the request, or the slowest if all are above it. The buffer
// level must be read before WriteKBs changes, because BufferUsed converts time to bytes at the
// current speed.
void TDrive::SelectWriteSpeed(uint32_t kbs, bool atMax) {
    auto now = Clock::now();
    uint32_t used = BufferUsed(now);
    auto steps = WriteSteps();
    uint16_t chosen = steps.empty() ? 0 : steps.front();
    for (uint16_t s : steps)
        if (s <= kbs)
            chosen = s;
    WriteKBs = chosen;
    FullSpeed = (atMax || chosen == MaxWriteKBs()) && !Options.ThrottleTopSpeed;
    BufferEmptyAt = now;
    FillBuffer(used, now); // what is in the buffer drains at the new speed
}

// The level is not stored but derived from the time left until the buffer is empty: half a second
// at 4000 kB/s is 2,000,000 bytes.
uint32_t TDrive::BufferUsed(Clock::time_point now) const {
    if (now >= BufferEmptyAt || WriteKBs == 0)
        return 0;
    double seconds = std::chrono::duration<double>(BufferEmptyAt - now).count();
    double bytes = seconds * WriteKBs * 1000.0;
    return uint32_t(std::min<double>(bytes, Options.BufferBytes));
}

Clock::time_point TDrive::FillBuffer(uint64_t bytes, Clock::time_point now) {
    if (!Options.Throttle || FullSpeed || WriteKBs == 0) {
        BufferEmptyAt = now;
        return now;
    }
    // Counted before BufferEmptyAt moves, so that the level measured is the one this write found.
    CountWrite(bytes, now);
    double rate = WriteKBs * 1000.0;
    auto start = std::max(now, BufferEmptyAt);
    auto span = std::chrono::duration<double>(double(bytes) / rate);
    BufferEmptyAt = start + std::chrono::duration_cast<Clock::duration>(span);
    auto full = std::chrono::duration<double>(Options.BufferBytes / rate);
    // The write may complete once what remains fits the buffer. With 2,000,000 bytes of buffer at
    // 1000 kB/s, 3,000,000 bytes into an empty buffer drain in 3 s and complete after 1 s.
    auto ready = BufferEmptyAt - std::chrono::duration_cast<Clock::duration>(full);
    return std::max(now, ready);
}

// A write that finds the buffer empty after it had filled came too late: the drive had run
// out of data (an underrun, which a real drive's protection would have to bridge).
void TDrive::CountWrite(uint64_t bytes, Clock::time_point now) {
    if (Written.Bytes == 0)
        Written.First = now;
    Written.Bytes += bytes;
    uint32_t used = BufferUsed(now);
    if (Written.Filled) {
        Written.Underruns += used == 0 ? 1 : 0;
        int fill = int(uint64_t(used) * 100 / Options.BufferBytes);
        if (Written.MinFill < 0 || fill < Written.MinFill)
            Written.MinFill = fill;
    }
    // Once set, this stays set, so the low levels of the first filling count neither as underruns
    // nor towards the minimum.
    Written.Filled = Written.Filled || used + bytes >= Options.BufferBytes;
}

TWriteStats TDrive::WriteStats() const {
    TWriteStats s;
    s.Bytes = Written.Bytes;
    if (Written.Bytes)
        s.Seconds = std::chrono::duration<double>(BufferEmptyAt - Written.First).count();
    s.Underruns = Written.Underruns;
    s.MinFillPercent = Written.MinFill;
    return s;
}

void TDrive::StartLongOperation(TSenseCode s) {
    StartLongOperation(s, Clock::now() + std::chrono::milliseconds(Options.NotReadyMs));
}

void TDrive::StartLongOperation(TSenseCode s, Clock::time_point until) {
    BusyFrom = Clock::now();
    BusyUntil = until;
    BusySense = s;
}

// Scales elapsed time to 65536 parts: 2 s of 8 s gives 16384. The clamp keeps the finished value
// within 16 bits.
int TDrive::BusyProgress(Clock::time_point now) const {
    double total = std::chrono::duration<double>(BusyUntil - BusyFrom).count();
    double done = std::chrono::duration<double>(now - BusyFrom).count();
    if (total <= 0)
        return 0;
    return std::clamp(int(done / total * 65536.0), 0, 65535);
}

// No timer closes the tray; it closes when a caller next asks after the time has passed. With
// TrayOpenMs at 0 it does not close by itself.
bool TDrive::TrayIsOpen(Clock::time_point now) {
    if (TrayOpen && Options.TrayOpenMs &&
        now - TrayOpenedAt >= std::chrono::milliseconds(Options.TrayOpenMs))
        TrayOpen = false;
    return TrayOpen;
}

} // namespace vdrive
