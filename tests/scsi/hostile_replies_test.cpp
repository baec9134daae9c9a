// Replies that no recorder gives, from a drive played through the transport hook: a disc
// information that counts no session, replies shorter than their transfer length, a mode
// sense without the page asked for, a failed READ BUFFER CAPACITY. What the queries report
// and send must come from the reply alone, never from what an earlier one left in a buffer.
#include "scsi/qrxSCSILib.h"
#include "scsi/transport.h"
#include "wire/bytes.h"
#include "wire/opcodes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {
struct TSent {
    uint8_t Opcode;
    std::vector<uint8_t> Data; // parameter data
};

// A drive that answers each opcode with the reply set for it (GOOD with these bytes, or
// CHECK CONDITION when Fail), and CHECK CONDITION "invalid command operation code" to any
// other command.
class HostileReplies : public ::testing::Test {
  protected:
    struct TReply {
        std::vector<uint8_t> Data;
        bool Fail = false;
    };
    std::map<uint8_t, TReply> Replies;
    std::vector<TSent> Sent;
    std::unique_ptr<TSCSIDevice> Dev = std::make_unique<TSCSIDevice>();

    void SetUp() override {
        SetTransportHook([this](TTransportCall &call) { Answer(call); });
        Dev->Initialized = Dev->UseSPTI = Dev->CloseAfterCommand = true;
        Dev->DriveCount = 1;
        std::snprintf(Dev->Drives[0].Path, sizeof Dev->Drives[0].Path, "hook:hostile");
        SelectDevice(*Dev, 0);
        Sent.clear();
    }
    void TearDown() override { SetTransportHook(nullptr); }

    std::vector<uint8_t> Opcodes() const {
        std::vector<uint8_t> ops;
        for (const TSent &s : Sent)
            ops.push_back(s.Opcode);
        return ops;
    }

  private:
    void Answer(TTransportCall &call) {
        const uint8_t *data = static_cast<const uint8_t *>(call.Data);
        Sent.push_back({call.Cdb[0], call.Direction == TDataDirection::Out
                                         ? std::vector<uint8_t>(data, data + call.DataLength)
                                         : std::vector<uint8_t>{}});
        call.Delivered = true;
        auto it = Replies.find(call.Cdb[0]);
        if (it == Replies.end() || it->second.Fail) {
            call.ScsiStatus = StatusCheckCondition;
            EncodeFixedSense(it == Replies.end() ? sense::InvalidOpcode : sense::InvalidFieldInCdb,
                             -1, call.Sense);
            call.SenseLength = FixedSenseLength;
            return;
        }
        call.ScsiStatus = StatusGood;
        uint32_t n = 0;
        if (call.Direction == TDataDirection::In) {
            n = std::min<uint32_t>(uint32_t(it->second.Data.size()), call.DataLength);
            std::memcpy(call.Data, it->second.Data.data(), n);
            call.Residual = call.DataLength - n;
        }
    }
};

// A disc information reply of `length` bytes (34 whole), its length field saying so.
std::vector<uint8_t> DiscInformation(size_t length, uint8_t status, uint8_t sessions,
                                     uint8_t lastTrack) {
    std::vector<uint8_t> r(34, 0);
    PutBE16(r.data(), uint16_t(length - 2));
    r[2] = status;
    r[3] = 1;
    r[4] = sessions;
    r[5] = 1;
    r[6] = lastTrack;
    r.resize(length);
    return r;
}

// A track information reply of `length` bytes (36 whole).
std::vector<uint8_t> TrackInformation(size_t length, uint32_t start, uint32_t size) {
    std::vector<uint8_t> r(36, 0);
    PutBE16(r.data(), uint16_t(length - 2));
    PutBE32(r.data() + 8, start);
    PutBE32(r.data() + 24, size);
    r.resize(length);
    return r;
}

// MODE SENSE (10): the 8-byte header, then the page if there is one.
std::vector<uint8_t> ModeSense(std::vector<uint8_t> page) {
    std::vector<uint8_t> r(8, 0);
    PutBE16(r.data(), uint16_t(6 + page.size()));
    r.insert(r.end(), page.begin(), page.end());
    return r;
}

std::vector<uint8_t> CapabilitiesPage(uint16_t maxWriteSpeed) {
    std::vector<uint8_t> p(30, 0);
    p[0] = 0x2A;
    p[1] = 28;
    p[3] = 0x3F; // writes CD-R, CD-RW, DVD-R, DVD-RAM
    PutBE16(p.data() + 18, maxWriteSpeed);
    return p;
}

std::vector<uint8_t> WriteParametersPage() {
    std::vector<uint8_t> p(52, 0);
    p[0] = 0x05;
    p[1] = 50;
    p[2] = 0x41;
    p[3] = 0xC4;
    return p;
}
} // namespace

// An empty last session is not counted: with none before it, there is none to count.
TEST_F(HostileReplies, DiscInformationCountingNoSessionGivesNone) {
    Replies[op::ReadDiscInformation] = {DiscInformation(34, 0x00, 0, 0)};
    EXPECT_EQ(GetSessionCount(*Dev), 0);
    EXPECT_EQ(Opcodes(), std::vector<uint8_t>{op::ReadDiscInformation});

    Replies[op::ReadDiscInformation] = {DiscInformation(34, 0x0E, 2, 2)}; // complete, 2 sessions
    EXPECT_EQ(GetSessionCount(*Dev), 2);
}

namespace {
struct TShortCase {
    const char *Name;
    uint8_t Opcode;
    std::vector<uint8_t> Whole, Short;
    std::function<int64_t(TSCSIDevice &)> Query;
    int64_t FromWhole, FromShort;
};

void PrintTo(const TShortCase &c, std::ostream *os) { *os << c.Name; }

class ShortReplies : public HostileReplies, public ::testing::WithParamInterface<TShortCase> {};

const TShortCase ShortCases[] = {
    {"LastTrackOfFourBytesOfDiscInformation", op::ReadDiscInformation,
     DiscInformation(34, 0x01, 1, 5), DiscInformation(4, 0x01, 1, 5),
     [](TSCSIDevice &d) { return GetLastTrackNumber(d); }, 5, 0},
    {"TrackStartOfTwelveBytesOfTrackInformation", op::ReadTrackInformation,
     TrackInformation(36, 100, 200), TrackInformation(12, 300, 400),
     [](TSCSIDevice &d) { return ReadTrackInformation(d, 1) ? d.TrackInfo.TrackStart : -1; }, 100,
     300},
    {"TrackSizeOfTwelveBytesOfTrackInformation", op::ReadTrackInformation,
     TrackInformation(36, 100, 200), TrackInformation(12, 300, 400),
     [](TSCSIDevice &d) { return ReadTrackInformation(d, 1) ? d.TrackInfo.TrackSize : -1; }, 200,
     0},
    {"MaxWriteSpeedOfAModeHeaderAlone", op::ModeSense10, ModeSense(CapabilitiesPage(7056)),
     ModeSense({}), [](TSCSIDevice &d) { return GetMaxWriteSpeed(d); }, 7056, 0},
};
} // namespace

// The bytes past a short reply read as zero, not as what the whole reply before it left.
TEST_P(ShortReplies, ReadAsZerosPastWhatCame) {
    const TShortCase &c = GetParam();
    Replies[c.Opcode] = {c.Whole};
    EXPECT_EQ(c.Query(*Dev), c.FromWhole);
    Replies[c.Opcode] = {c.Short};
    EXPECT_EQ(c.Query(*Dev), c.FromShort);
}

INSTANTIATE_TEST_SUITE_P(HostileReplies, ShortReplies, ::testing::ValuesIn(ShortCases),
                         [](const auto &p) { return std::string(p.param.Name); });

// Without page 05h in the reply there is nothing to edit: no MODE SELECT goes out, least of
// all one made of an earlier reply's page.
TEST_F(HostileReplies, WriteParametersWithoutThePageSendNothing) {
    Replies[op::ModeSense10] = {ModeSense(WriteParametersPage())};
    Replies[op::ModeSelect10] = {};
    ASSERT_TRUE(SetWriteParameters(*Dev, false, false, dtCDR, false));
    ASSERT_EQ(Opcodes(), (std::vector<uint8_t>{op::ModeSense10, op::ModeSelect10}));
    EXPECT_EQ(Sent[1].Data[8], 0x05);

    Sent.clear();
    Replies[op::ModeSense10] = {ModeSense({})};
    EXPECT_FALSE(SetWriteParameters(*Dev, false, false, dtCDR, false));
    EXPECT_EQ(Opcodes(), std::vector<uint8_t>{op::ModeSense10});
}

// A failed READ BUFFER CAPACITY says nothing about the buffer: the last fill it reported
// stays, whatever other replies went through the buffer since.
TEST_F(HostileReplies, FailedBufferCapacityKeepsTheLastReport) {
    std::vector<uint8_t> capacity(12, 0);
    PutBE16(capacity.data(), 10);
    PutBE32(capacity.data() + 4, 4u << 20);
    PutBE32(capacity.data() + 8, 1u << 20);
    Replies[op::ReadBufferCapacity] = {capacity};
    ASSERT_TRUE(ReadBufferCapacity(*Dev));
    std::memset(Dev->IOBuffer, 0xEE, 64); // another reply through the buffer

    Replies[op::ReadBufferCapacity].Fail = true;
    EXPECT_FALSE(ReadBufferCapacity(*Dev));
    EXPECT_EQ(Dev->BufferLength, 4u << 20);
    EXPECT_EQ(Dev->BufferFree, 1u << 20);
}
