// The SCSI_PASS_THROUGH_DIRECT buffer built from a transport call, and the call completed from
// the buffer the driver hands back.
#include "scsi/sptd_translate.h"
#include "wire/opcodes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Every CDB source is 16 bytes of pattern, so copying more than CdbLength shows.
const uint8_t Inquiry[16] = {op::Inquiry, 0,    0,    0,    0x40, 0,   0xee,
                             0xee,        0xee, 0xee, 0xee, 0xee, 0xee};
// A ten-byte command: address 40h in bytes 2-5 and 20h blocks in bytes 7-8. At 2048 bytes a block,
// 32 blocks make the 65536 bytes its case gives as data length.
const uint8_t Write10[16] = {op::Write10, 0, 0, 0, 0, 0x40, 0, 0, 0x20, 0, 0xee, 0xee, 0xee, 0xee};
const uint8_t Blank12[16] = {op::Blank, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xee, 0xee, 0xee, 0xee};
// No byte is zero and no two are alike, so a byte lost, moved or cleared in a full-length copy
// shows.
const uint8_t Full16[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

struct BuildCase {
    const char *Name;
    const uint8_t *Cdb;
    // The length the caller claims, which may exceed the 16 bytes a CDB field holds;
    // ExpectedCdbLength is what should remain of it.
    uint8_t CdbLength;
    TDataDirection Direction;
    uint32_t DataLength;
    uint32_t TimeoutSeconds;
    uint8_t ExpectedDataIn;
    uint8_t ExpectedCdbLength;
};

// The cases vary direction and length separately. With no data the direction is unspecified, yet a
// length of 8 still passes through unchanged. A claimed CDB length of 20 comes out as 16, the size
// of the field.
const BuildCase BuildCases[] = {
    {"data in", Inquiry, 6, TDataDirection::In, 64, 12000, sptd::DataIn, 6},
    {"data out", Write10, 10, TDataDirection::Out, 65536, 12000, sptd::DataOut, 10},
    {"no data", Blank12, 12, TDataDirection::None, 0, 30, sptd::DataUnspecified, 12},
    {"no data keeps the length", Blank12, 12, TDataDirection::None, 8, 1, sptd::DataUnspecified,
     12},
    {"sixteen-byte CDB", Full16, 16, TDataDirection::In, 2048, 5, sptd::DataIn, 16},
    {"overlong CDB is cut", Full16, 20, TDataDirection::Out, 2048, 5, sptd::DataOut, 16},
};

TEST(SptdBuild, FillsStructureFromCall) {
    for (const BuildCase &c : BuildCases) {
        SCOPED_TRACE(c.Name);
        // Only the address is compared, so eight bytes can stand behind lengths up to 65536. The
        // build must not read or write through this pointer.
        uint8_t data[8];
        TTransportCall call;
        call.Cdb = c.Cdb;
        call.CdbLength = c.CdbLength;
        call.Direction = c.Direction;
        call.Data = data;
        call.DataLength = c.DataLength;
        call.TimeoutSeconds = c.TimeoutSeconds;
        sptd::TPassThroughBuffer buf;
        // Fills the buffer with a value no field is expected to hold, so a field the build leaves
        // unset shows: ScsiStatus would read a5h instead of 0.
        std::memset(&buf, 0xa5, sizeof buf);
        sptd::BuildPassThrough(call, sptd::RequestSenseLength, buf);

        const sptd::TPassThroughDirect &s = buf.Sptd;
        EXPECT_EQ(s.Length, sizeof(sptd::TPassThroughDirect));
        EXPECT_EQ(s.ScsiStatus, 0);
        EXPECT_EQ(s.PathId, 0);
        EXPECT_EQ(s.TargetId, 0);
        EXPECT_EQ(s.Lun, 0);
        EXPECT_EQ(s.CdbLength, c.ExpectedCdbLength);
        EXPECT_EQ(s.SenseInfoLength, 24);
        EXPECT_EQ(s.DataIn, c.ExpectedDataIn);
        EXPECT_EQ(s.DataTransferLength, c.DataLength);
        EXPECT_EQ(s.TimeOutValue, c.TimeoutSeconds);
        EXPECT_EQ(s.DataBuffer, data);
        EXPECT_EQ(s.SenseInfoOffset, offsetof(sptd::TPassThroughBuffer, Sense));
        EXPECT_EQ(0, std::memcmp(s.Cdb, c.Cdb, c.ExpectedCdbLength));
        // The rest of the CDB field must be zero, not source bytes. For the six-byte INQUIRY that
        // is bytes 6 to 15, where the source has EEh.
        for (size_t i = c.ExpectedCdbLength; i < sizeof s.Cdb; ++i)
            EXPECT_EQ(s.Cdb[i], 0) << "CDB byte " << i;
        EXPECT_EQ(buf.Filler, 0u);
        for (uint8_t b : buf.Sense)
            EXPECT_EQ(b, 0);
    }
}

TEST(SptdBuild, SenseAreaFollowsStructureAndFiller) {
    // The driver finds the sense area only through SenseInfoOffset, counted from the start
    // of the buffer; it must land on our Sense field whatever the pointer size.
    TTransportCall call;
    call.Cdb = Inquiry;
    call.CdbLength = 6;
    sptd::TPassThroughBuffer buf;
    sptd::BuildPassThrough(call, sptd::RequestSenseLength, buf);
    const auto *base = reinterpret_cast<const uint8_t *>(&buf);
    EXPECT_EQ(base + buf.Sptd.SenseInfoOffset, buf.Sense);
    EXPECT_EQ(buf.Sptd.SenseInfoOffset, sizeof(sptd::TPassThroughDirect) + 4);
    EXPECT_GE(sizeof buf, buf.Sptd.SenseInfoOffset + sizeof buf.Sense);
    // With 4-byte pointers the structure takes 44 bytes and the filler 4, hence 48. With 8-byte
    // pointers alignment makes it 56, which puts the sense area at 60.
    if (sizeof(void *) == 4) {
        EXPECT_EQ(buf.Sptd.SenseInfoOffset, 48u);
    }
}

// The first group is what the driver leaves behind, the Expected group what the call must hold
// afterwards. The residual is the requested 2048 bytes less the returned transfer.
struct ReadCase {
    const char *Name;
    bool IoctlSucceeded;
    int OsError;
    uint8_t ScsiStatus;
    uint8_t ReturnedSenseLength; // what the driver leaves in SenseInfoLength
    uint32_t ReturnedTransfer;   // what the driver leaves in DataTransferLength
    bool ExpectedDelivered;
    uint8_t ExpectedStatus;
    uint8_t ExpectedSenseLength;
    uint32_t ExpectedResidual;
    int ExpectedOsError;
};

constexpr int AccessDenied = 5;
constexpr int DeviceNotConnected = 1167;

// A short transfer of 1000 leaves a residual of 2048 - 1000 = 1048. A reported sense length of 200
// is cut to the 32 bytes of the area. When the ioctl fails, only the OS error is taken: status,
// sense and residual are 0 even if the buffer holds a check condition with 24 sense bytes.
const ReadCase ReadCases[] = {
    {"good", true, 0, StatusGood, 0, 2048, true, StatusGood, 0, 0, 0},
    {"check condition, full sense", true, 0, StatusCheckCondition, 24, 0, true,
     StatusCheckCondition, 24, 2048, 0},
    {"check condition, short sense", true, 0, StatusCheckCondition, 18, 0, true,
     StatusCheckCondition, 18, 2048, 0},
    {"busy without sense", true, 0, StatusBusy, 0, 0, true, StatusBusy, 0, 2048, 0},
    {"short transfer", true, 0, StatusGood, 0, 1000, true, StatusGood, 0, 1048, 0},
    {"driver reports more sense than the area", true, 0, StatusCheckCondition, 200, 2048, true,
     StatusCheckCondition, 32, 0, 0},
    {"ioctl refused", false, AccessDenied, StatusCheckCondition, 24, 0, false, 0, 0, 0,
     AccessDenied},
    {"device gone", false, DeviceNotConnected, 0, 0, 0, false, 0, 0, 0, DeviceNotConnected},
};

TEST(SptdRead, TakesOutcomeBackIntoCall) {
    for (const ReadCase &c : ReadCases) {
        SCOPED_TRACE(c.Name);
        sptd::TPassThroughBuffer buf = {};
        buf.Sptd.ScsiStatus = c.ScsiStatus;
        buf.Sptd.SenseInfoLength = c.ReturnedSenseLength;
        buf.Sptd.DataTransferLength = c.ReturnedTransfer;
        // Values run from 70h to 8Fh, each different, so a shifted or wrongly sized copy is
        // visible and cannot be mistaken for the AAh put into the call below.
        for (size_t i = 0; i < sizeof buf.Sense; ++i)
            buf.Sense[i] = uint8_t(0x70 + i);

        // A call reused from an earlier command: nothing stale may survive.
        TTransportCall call;
        // The one value here that is input, not leftover: the residual is counted from it.
        call.DataLength = 2048;
        call.ScsiStatus = 0x55;
        call.SenseLength = 32;
        call.Residual = 7;
        call.OsError = 99;
        std::memset(call.Sense, 0xaa, sizeof call.Sense);

        sptd::ReadPassThrough(buf, c.IoctlSucceeded, c.OsError, call);
        EXPECT_EQ(call.Delivered, c.ExpectedDelivered);
        EXPECT_EQ(call.ScsiStatus, c.ExpectedStatus);
        EXPECT_EQ(call.SenseLength, c.ExpectedSenseLength);
        EXPECT_EQ(call.Residual, c.ExpectedResidual);
        EXPECT_EQ(call.OsError, c.ExpectedOsError);
        for (size_t i = 0; i < sizeof call.Sense; ++i) {
            // Bytes past the accepted sense length must be zero. With 18 bytes of sense, bytes 18
            // to 31 are cleared, of both the old AAh and the driver's pattern.
            const uint8_t expected = i < c.ExpectedSenseLength ? uint8_t(0x70 + i) : 0;
            EXPECT_EQ(call.Sense[i], expected) << "sense byte " << i;
        }
    }
}

// Plays the driver's part on the buffer as DeviceIoControl hands it over: reads the CDB,
// moves the data through DataBuffer and writes sense at SenseInfoOffset.
void FakeDriver(sptd::TPassThroughBuffer &buf, const uint8_t *sense, uint8_t senseLength) {
    // The sense offset counts bytes from the start of the whole buffer, not from the structure's
    // end, so the copy needs a byte pointer to the buffer.
    auto *base = reinterpret_cast<uint8_t *>(&buf);
    sptd::TPassThroughDirect &s = buf.Sptd;
    // The reply is written only if both the opcode and the direction came through the build, so
    // the data itself proves those fields.
    if (s.Cdb[0] == op::Inquiry && s.DataIn == sptd::DataIn)
        std::memset(s.DataBuffer, 0x05, s.DataTransferLength);
    // Without sense the status stays as the build left it. The caller must keep senseLength within
    // the sense area, as nothing here limits it.
    if (senseLength != 0) {
        s.ScsiStatus = StatusCheckCondition;
        std::memcpy(base + s.SenseInfoOffset, sense, senseLength);
    }
    // The field changes meaning on the way: going in it is the room offered, 24 bytes; coming back
    // it is the number of bytes written, 18 in the test below.
    s.SenseInfoLength = senseLength;
}

TEST(SptdRoundTrip, DriverSenseReachesCall) {
    // NOT READY, MEDIUM NOT PRESENT in fixed format: key in byte 2, ASC/ASCQ in bytes 12/13.
    uint8_t sense[18] = {0x70, 0, 0x02, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x3a, 0x00};
    // Starts as zeros, so the 05h later found in the first and last bytes shows that the full 64
    // were transferred.
    uint8_t reply[64] = {};
    TTransportCall call;
    call.Cdb = Inquiry;
    call.CdbLength = 6;
    call.Direction = TDataDirection::In;
    call.Data = reply;
    call.DataLength = sizeof reply;

    sptd::TPassThroughBuffer buf;
    sptd::BuildPassThrough(call, sptd::RequestSenseLength, buf);
    FakeDriver(buf, sense, sizeof sense);
    sptd::ReadPassThrough(buf, true, 0, call);

    EXPECT_EQ(reply[0], 0x05);
    EXPECT_EQ(reply[63], 0x05);
    EXPECT_TRUE(call.Delivered);
    EXPECT_EQ(call.ScsiStatus, StatusCheckCondition);
    // Stops the test on a wrong length, since the comparison below assumes 18 valid bytes.
    ASSERT_EQ(call.SenseLength, sizeof sense);
    EXPECT_EQ(0, std::memcmp(call.Sense, sense, sizeof sense));
}

} // namespace
