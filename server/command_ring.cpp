// The ring protocol: entries from the mailbox's tail to its head, each answered in place and
// the tail moved past it, then one write to /dev/uioN tells the kernel.
#include "server/command_ring.h"
#include "wire/opcodes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace serve {
namespace {

// The layout of the mapping (linux/target_core_user.h, ring version 2), by byte offset: the
// kernel's header is C that a C++ compiler refuses.
namespace mailbox {
constexpr size_t Version = 0, Flags = 2, RingOffset = 4, RingSize = 8, Head = 12, Tail = 64;
constexpr uint16_t RingVersion = 2;
constexpr uint16_t CanReportReadLength = 1 << 1;
} // namespace mailbox
namespace entry {
constexpr size_t LengthAndOp = 0, UserFlags = 7;
constexpr size_t SegmentCount = 8, CdbOffset = 24, Segments = 48, SegmentSize = 16;
constexpr size_t Status = 8, ReadLength = 12, Sense = 16, SenseSize = 96;
constexpr uint32_t OpMask = 7, OpPad = 0, OpCommand = 1;
constexpr uint8_t UnknownOp = 1, ReadLengthSet = 2;
} // namespace entry

struct TSegment {
    uint64_t Offset;
    size_t Length;
};

template <typename T> T Get(const uint8_t *at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
template <typename T> void Put(uint8_t *at, T value) { std::memcpy(at, &value, sizeof value); }

// Head and tail are shared with the kernel: read and written whole, ordered with the entries.
uint32_t LoadShared(const uint8_t *at) {
    return __atomic_load_n(reinterpret_cast<const uint32_t *>(at), __ATOMIC_ACQUIRE);
}
void StoreShared(uint8_t *at, uint32_t value) {
    __atomic_store_n(reinterpret_cast<uint32_t *>(at), value, __ATOMIC_RELEASE);
}

} // namespace

TCommandRing::~TCommandRing() {
    if (Map)
        munmap(Map, MapSize);
    if (Fd >= 0)
        close(Fd);
}

bool TCommandRing::Open(const std::string &device, size_t mapSize, std::string *error) {
    Fd = open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (Fd < 0) {
        *error = "cannot open " + device + ": " + std::strerror(errno);
        return false;
    }
    void *map = mmap(nullptr, mapSize, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0);
    if (map == MAP_FAILED) {
        *error = "cannot map " + device + ": " + std::strerror(errno);
        return false;
    }
    Map = static_cast<uint8_t *>(map);
    MapSize = mapSize;
    if (uint16_t version = Get<uint16_t>(Map + mailbox::Version); version != mailbox::RingVersion) {
        *error = device + " speaks ring version " + std::to_string(version);
        return false;
    }
    return true;
}

bool TCommandRing::Serve(const TExecute &execute, const std::atomic<bool> &stop,
                         std::string *error) {
    AnswerQueued(execute); // what the kernel sent before the ring was mapped
    while (!stop) {
        pollfd p{Fd, POLLIN, 0};
        int n = poll(&p, 1, 200);
        if (n < 0 && errno != EINTR) {
            *error = std::string("waiting for commands failed: ") + std::strerror(errno);
            return false;
        }
        if (n <= 0)
            continue;
        uint32_t events;
        if (read(Fd, &events, sizeof events) != sizeof events && errno != EINTR) {
            *error = std::string("reading the UIO device failed: ") + std::strerror(errno);
            return false;
        }
        AnswerQueued(execute);
    }
    return true;
}

void TCommandRing::AnswerQueued(const TExecute &execute) {
    uint8_t *ring = Map + Get<uint32_t>(Map + mailbox::RingOffset);
    uint32_t size = Get<uint32_t>(Map + mailbox::RingSize);
    uint32_t tail = LoadShared(Map + mailbox::Tail);
    bool answered = false;
    while (tail != LoadShared(Map + mailbox::Head)) {
        uint8_t *e = ring + tail;
        uint32_t lengthAndOp = Get<uint32_t>(e + entry::LengthAndOp);
        uint32_t op = lengthAndOp & entry::OpMask;
        if (op == entry::OpCommand)
            Answer(e, execute);
        else if (op != entry::OpPad)
            e[entry::UserFlags] |= entry::UnknownOp;
        tail = (tail + (lengthAndOp & ~entry::OpMask)) % size;
        StoreShared(Map + mailbox::Tail, tail);
        answered = true;
    }
    uint32_t kick = 0;
    if (answered && write(Fd, &kick, sizeof kick) != sizeof kick) {
        // The kernel also looks at the tail when it next queues a command.
    }
}

void TCommandRing::Answer(uint8_t *e, const TExecute &execute) {
    // The response overlays the request: take the CDB and the segments first.
    uint8_t cdb[16] = {};
    const uint8_t *sent = Map + Get<uint64_t>(e + entry::CdbOffset);
    const TOpcodeInfo command = OpcodeInfo(sent[0]);
    uint8_t cdbLength = command.CdbLength;
    std::memcpy(cdb, sent, cdbLength);
    std::vector<TSegment> segments;
    size_t total = 0;
    uint32_t count = Get<uint32_t>(e + entry::SegmentCount);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *v = e + entry::Segments + i * entry::SegmentSize;
        segments.push_back({Get<uint64_t>(v), size_t(Get<uint64_t>(v + 8))});
        total += segments.back().Length;
    }

    std::vector<uint8_t> data(total);
    TTransportCall call;
    call.Cdb = cdb;
    call.CdbLength = cdbLength;
    call.Data = data.empty() ? nullptr : data.data();
    call.DataLength = uint32_t(total);
    // The ring does not say which way data goes (the kernel has the data of a write in place
    // before the command arrives): what the command does tells.
    call.Direction = total == 0                                 ? TDataDirection::None
                     : command.Direction == TDataDirection::Out ? TDataDirection::Out
                                                                : TDataDirection::In;
    if (call.Direction == TDataDirection::Out) {
        size_t at = 0;
        for (const auto &s : segments) {
            std::memcpy(data.data() + at, Map + s.Offset, s.Length);
            at += s.Length;
        }
    }
    execute(call);

    uint32_t returned = 0;
    if (call.Direction == TDataDirection::In && call.Delivered) {
        returned = call.DataLength - std::min(call.Residual, call.DataLength);
        size_t at = 0;
        for (const auto &s : segments) {
            size_t n = std::min(s.Length, size_t(returned) - std::min(size_t(returned), at));
            std::memcpy(Map + s.Offset, data.data() + at, n);
            at += s.Length;
        }
    }
    std::memset(e + entry::Status, 0, entry::Sense + entry::SenseSize - entry::Status);
    // Not delivered: the disc is held by another program, a drive that cannot take it now.
    e[entry::Status] = call.Delivered ? call.ScsiStatus : StatusBusy;
    if (!call.Delivered)
        return;
    std::memcpy(e + entry::Sense, call.Sense, std::min<size_t>(call.SenseLength, entry::SenseSize));
    if (call.Direction == TDataDirection::In &&
        (Get<uint16_t>(Map + mailbox::Flags) & mailbox::CanReportReadLength)) {
        Put<uint32_t>(e + entry::ReadLength, returned);
        e[entry::UserFlags] |= entry::ReadLengthSet;
    }
}

} // namespace serve
