// The SG_IO request built from a transport call, and the call completed from the request.
#include "scsi/sg_translate.h"
#include "wire/opcodes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// Byte 4 is the allocation length, 0x40 = 64, the same as the DataLength of the "data in" row.
const uint8_t Inquiry[6] = {op::Inquiry, 0, 0, 0, 0x40, 0};
// Bytes 7 and 8 count 0x0020 = 32 blocks, and 32 * 2048 = 65536 is the DataLength of the "data
// out" row.
const uint8_t Write10[10] = {op::Write10, 0, 0, 0, 0, 0x40, 0, 0, 0x20, 0};
const uint8_t Read12[12] = {0xa8, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};

struct BuildCase {
    const char *Name;
    const uint8_t *Cdb;
    uint8_t CdbLength;
    TDataDirection Direction;
    bool WithBuffer;
    uint32_t DataLength;
    uint32_t TimeoutSeconds;
    // SG_DXFER_NONE is expected whenever one of three things is lacking: a direction, a buffer or
    // a length. The rows drop them one at a time.
    int ExpectedDirection;
    unsigned ExpectedLength;
    // Seconds times 1000, held at UINT_MAX where the product no longer fits. With a 32-bit
    // unsigned, 4294967 s gives 4294967000 ms, but 4294968 s would need 4294968000, above
    // 4294967295, and would wrap to a very short timeout.
    unsigned ExpectedTimeoutMs;
};

const BuildCase BuildCases[] = {
    {"data in", Inquiry, 6, TDataDirection::In, true, 64, 12000, SG_DXFER_FROM_DEV, 64, 12000000},
    {"data out", Write10, 10, TDataDirection::Out, true, 65536, 30, SG_DXFER_TO_DEV, 65536, 30000},
    {"no data", Read12, 12, TDataDirection::None, false, 0, 1, SG_DXFER_NONE, 0, 1000},
    {"in without length", Inquiry, 6, TDataDirection::In, true, 0, 5, SG_DXFER_NONE, 0, 5000},
    {"in without buffer", Inquiry, 6, TDataDirection::In, false, 64, 5, SG_DXFER_NONE, 0, 5000},
    {"none ignores length", Inquiry, 6, TDataDirection::None, true, 64, 5, SG_DXFER_NONE, 0, 5000},
    {"largest exact timeout", Inquiry, 6, TDataDirection::None, false, 0, UINT_MAX / 1000,
     SG_DXFER_NONE, 0, UINT_MAX / 1000 * 1000},
    {"timeout beyond ms range", Inquiry, 6, TDataDirection::None, false, 0, UINT_MAX / 1000 + 1,
     SG_DXFER_NONE, 0, UINT_MAX},
    {"largest timeout", Inquiry, 6, TDataDirection::None, false, 0, UINT32_MAX, SG_DXFER_NONE, 0,
     UINT_MAX},
};

TEST(SgBuildRequest, FillsHeaderFromCall) {
    for (const BuildCase &c : BuildCases) {
        SCOPED_TRACE(c.Name);
        // As large as the biggest DataLength in the table. No command is sent here, so the
        // contents do not matter, only the address.
        uint8_t buffer[65536];
        TTransportCall call;
        call.Cdb = c.Cdb;
        call.CdbLength = c.CdbLength;
        call.Direction = c.Direction;
        call.Data = c.WithBuffer ? buffer : nullptr;
        call.DataLength = c.DataLength;
        call.TimeoutSeconds = c.TimeoutSeconds;
        TSgRequest request;
        // Filling the request with junk first shows up a header field that SgBuildRequest leaves
        // unset: flags, for one, would read 0xa5a5a5a5 instead of 0.
        std::memset(&request, 0xa5, sizeof request);
        SgBuildRequest(call, request);
        const sg_io_hdr_t &h = request.Header;
        EXPECT_EQ(h.interface_id, 'S');
        EXPECT_EQ(h.dxfer_direction, c.ExpectedDirection);
        EXPECT_EQ(h.dxfer_len, c.ExpectedLength);
        // The pointer must go along with the length: "in without length" and "none ignores length"
        // pass a real buffer, and the header must still hold nullptr.
        EXPECT_EQ(h.dxferp, c.ExpectedLength ? buffer : nullptr);
        EXPECT_EQ(h.cmd_len, c.CdbLength);
        // The header points at the caller's CDB instead of a copy, so the CDB has to outlive the
        // request.
        EXPECT_EQ(h.cmdp, c.Cdb);
        EXPECT_EQ(h.mx_sb_len, 32);
        // The sense pointer leads into the request itself. A request copied after it is built
        // would still point at the sense area of the first one.
        EXPECT_EQ(h.sbp, request.Sense);
        EXPECT_EQ(h.timeout, c.ExpectedTimeoutMs);
        EXPECT_EQ(h.iovec_count, 0);
        EXPECT_EQ(h.flags, 0u);
    }
}

// What the kernel reported, and what the call must say afterwards.
struct CompleteCase {
    const char *Name;
    int IoctlResult;
    int IoctlErrno;
    uint8_t Status;
    uint16_t HostStatus;
    // The low nibble without the sense bit 0x08 decides. 0x08 and 0x28 both leave 0 and the call
    // is delivered; 0x06 is a timeout; 0x0c leaves 4, an error, although the sense bit is set.
    uint16_t DriverStatus;
    uint8_t SenseWritten;
    // Signed, as in the sg header, while the call's Residual is unsigned. The result is kept
    // between 0 and the transfer length: -4 becomes 0, and 5000 of a 4096-byte transfer becomes
    // 4096.
    int Resid;
    bool Delivered;
    uint8_t ScsiStatus;
    uint8_t SenseLength;
    uint32_t Residual;
    // Zero for a delivered call. Otherwise it is the ioctl's own errno, ETIMEDOUT for a host or
    // driver timeout, or EIO for the other host and driver errors.
    int OsError;
};

// A status from the device outweighs a host error: 0x02 beside host status 0x07 is delivered with
// its sense, while status 0x00 beside host status 0x01 is not, and its 18 sense bytes are dropped.
const CompleteCase CompleteCases[] = {
    {"good", 0, 0, 0x00, 0, 0, 0, 0, true, 0x00, 0, 0, 0},
    {"good, short transfer", 0, 0, 0x00, 0, 0, 0, 100, true, 0x00, 0, 100, 0},
    {"check condition with driver sense", 0, 0, 0x02, 0, 0x08, 18, 0, true, 0x02, 18, 0, 0},
    {"check condition, sense bit in high nibble too", 0, 0, 0x02, 0, 0x28, 18, 0, true, 0x02, 18, 0,
     0},
    {"good with the sense bit alone", 0, 0, 0x00, 0, 0x08, 18, 0, true, 0x00, 18, 0, 0},
    {"busy", 0, 0, 0x08, 0, 0, 0, 0, true, 0x08, 0, 0, 0},
    {"status beside a host error", 0, 0, 0x02, 0x07, 0x08, 18, 0, true, 0x02, 18, 0, 0},
    {"no connection", 0, 0, 0x00, 0x01, 0, 18, 0, false, 0, 0, 0, EIO},
    {"host timeout", 0, 0, 0x00, 0x03, 0, 0, 0, false, 0, 0, 0, ETIMEDOUT},
    {"driver timeout", 0, 0, 0x00, 0, 0x06, 0, 0, false, 0, 0, 0, ETIMEDOUT},
    {"driver error with sense bit", 0, 0, 0x00, 0, 0x0c, 18, 0, false, 0, 0, 0, EIO},
    {"ioctl refused", -1, ENODEV, 0x00, 0, 0, 0, 0, false, 0, 0, 0, ENODEV},
    {"ioctl refused, header untouched", -1, EACCES, 0x02, 0, 0x08, 18, 7, false, 0, 0, 0, EACCES},
    {"sense longer than the area", 0, 0, 0x02, 0, 0x08, 40, 0, true, 0x02, 32, 0, 0},
    {"negative resid", 0, 0, 0x00, 0, 0, 0, -4, true, 0x00, 0, 0, 0},
    {"resid beyond the transfer", 0, 0, 0x00, 0, 0, 0, 5000, true, 0x00, 0, 4096, 0},
};

TEST(SgCompleteCall, StoresOutcomeInCall) {
    for (const CompleteCase &c : CompleteCases) {
        SCOPED_TRACE(c.Name);
        uint8_t buffer[4096];
        TTransportCall call;
        call.Cdb = Inquiry;
        call.CdbLength = 6;
        call.Direction = TDataDirection::In;
        call.Data = buffer;
        call.DataLength = sizeof buffer;
        // Leftovers of an earlier command on the same call must not survive.
        std::memset(call.Sense, 0xee, sizeof call.Sense);
        call.SenseLength = 32;
        call.OsError = 99;
        call.ScsiStatus = 0x18;
        call.Residual = 77;
        TSgRequest request;
        SgBuildRequest(call, request);
        // Each byte gets its own value, so a copy that starts at the wrong offset is caught as
        // well as one of the wrong length.
        for (size_t i = 0; i < sizeof request.Sense; ++i)
            request.Sense[i] = static_cast<unsigned char>(0x70 + i);
        request.Header.status = c.Status;
        // The older sg status field is the status byte shifted right by one, so 0x02 becomes 0x01.
        // It is filled in to keep the header consistent.
        request.Header.masked_status = static_cast<unsigned char>(c.Status >> 1);
        request.Header.host_status = c.HostStatus;
        request.Header.driver_status = c.DriverStatus;
        request.Header.sb_len_wr = c.SenseWritten;
        request.Header.resid = c.Resid;

        SgCompleteCall(request, c.IoctlResult, c.IoctlErrno, call);

        EXPECT_EQ(call.Delivered, c.Delivered);
        EXPECT_EQ(call.ScsiStatus, c.ScsiStatus);
        EXPECT_EQ(call.SenseLength, c.SenseLength);
        EXPECT_EQ(call.Residual, c.Residual);
        EXPECT_EQ(call.OsError, c.OsError);
        // The whole area is checked, not just SenseLength bytes: with 18 bytes written, bytes 0 to
        // 17 hold 0x70 to 0x81 and the rest must be zero, with nothing left of the 0xee fill.
        for (size_t i = 0; i < sizeof call.Sense; ++i) {
            const size_t expected = i < c.SenseLength ? 0x70 + i : 0;
            ASSERT_EQ(call.Sense[i], expected) << "sense byte " << i;
        }
    }
}

} // namespace
