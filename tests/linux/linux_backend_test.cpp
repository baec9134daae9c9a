// The Linux backend against what this machine has: sysfs names and the failure paths of the
// real open and SG_IO calls (no optical drive is needed; tests/kernel covers real drives).
#include "scsi/os_backend.h"
#include "scsi/sysfs_names.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// Tests the name parsing on plain strings, and the open, send, address and close calls on things
// that are no drive: a missing path, /dev/null and an invalid handle. The tests share no state and
// can run in any order. They need a readable /dev/null and a system whose error texts have the
// expected wording.
TEST(OrderedSrNames, KeepsOnlySrNamesInNumberOrder) {
    const std::vector<std::string> names = {"sr10", "sda",   "sr2", ".",   "sr0",     "sr1x",
                                            "sr",   "loop0", "sr9", "srx", "nvme0n1", "sr-1"};
    // Order is by number, not text, which would put sr10 before sr2. Names without digits alone
    // after "sr", such as sr1x and sr-1, are dropped.
    EXPECT_EQ(OrderedSrNames(names), (std::vector<std::string>{"sr0", "sr2", "sr9", "sr10"}));
    EXPECT_TRUE(OrderedSrNames({"sda", "sdb"}).empty());
}

TEST(ParseScsiAddress, TakesHostTargetLunFromSysfsName) {
    struct Case {
        const char *Name;
        bool Ok;
        uint8_t Host, Target, Lun;
    };
    // The second number is not reported, so 300 is accepted there, while host, target and LUN must
    // each fit in 8 bits and 256 is refused. Exactly four numbers are required.
    const Case cases[] = {
        {"0:0:0:0", true, 0, 0, 0},
        {"3:0:1:2", true, 3, 1, 2},
        {"255:7:255:255", true, 255, 255, 255},
        {"1:300:0:0", true, 1, 0, 0},
        {"256:0:0:0", false, 0, 0, 0},
        {"0:0:256:0", false, 0, 0, 0},
        {"0:0:0:256", false, 0, 0, 0},
        {"0:0:0", false, 0, 0, 0},
        {"0:0:0:0:0", false, 0, 0, 0},
        {"0:0::0", false, 0, 0, 0},
        {"a:0:0:0", false, 0, 0, 0},
        {"-1:0:0:0", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"target0:0:0", false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // No case expects 99, so an output left unwritten on success fails the comparison.
        uint8_t host = 99, target = 99, lun = 99;
        ASSERT_EQ(ParseScsiAddress(c.Name, &host, &target, &lun), c.Ok);
        if (c.Ok) {
            EXPECT_EQ(host, c.Host);
            EXPECT_EQ(target, c.Target);
            EXPECT_EQ(lun, c.Lun);
        }
    }
}

TEST(LinuxBackend, OpenOfMissingDeviceReportsErrno) {
    for (bool readWrite : {true, false}) {
        // Starts as 0 so that the check below shows Open itself storing InvalidDeviceHandle on
        // failure.
        TDeviceHandle handle = 0;
        int error = 0;
        EXPECT_FALSE(os::Open("/dev/plivanto-no-such-drive", readWrite, &handle, &error));
        EXPECT_EQ(handle, InvalidDeviceHandle);
        EXPECT_EQ(error, ENOENT);
    }
}

// A device that is no SCSI device: the SG_IO ioctl itself fails, so the command never
// reached a drive, whatever the call held before.
TEST(LinuxBackend, SendToNonScsiDeviceIsNotDelivered) {
    TDeviceHandle handle = InvalidDeviceHandle;
    // Starts at -1, so the 0 expected below must come from the successful Open.
    int error = -1;
    ASSERT_TRUE(os::Open("/dev/null", false, &handle, &error));
    EXPECT_EQ(error, 0);
    const uint8_t testUnitReady[6] = {};
    TTransportCall call;
    call.Cdb = testUnitReady;
    call.CdbLength = 6;
    // Stale results on purpose: Send has to clear the delivered flag, the sense length and the
    // sense bytes even when the ioctl fails.
    call.Delivered = true;
    std::memset(call.Sense, 0x55, sizeof call.Sense);
    call.SenseLength = 18;
    os::Send(handle, call);
    EXPECT_FALSE(call.Delivered);
    EXPECT_NE(call.OsError, 0);
    EXPECT_EQ(call.SenseLength, 0);
    EXPECT_EQ(call.Sense[0], 0);
    uint8_t host, target, lun;
    EXPECT_FALSE(os::QueryAddress("/dev/null", handle, &host, &target, &lun));
    EXPECT_TRUE(os::Close(handle));
}

TEST(LinuxBackend, SendOnClosedHandleIsNotDelivered) {
    const uint8_t testUnitReady[6] = {};
    TTransportCall call;
    call.Cdb = testUnitReady;
    call.CdbLength = 6;
    os::Send(InvalidDeviceHandle, call);
    EXPECT_FALSE(call.Delivered);
    // The invalid handle goes as far as a system error: EBADF is reported in the call, not by a
    // return value.
    EXPECT_EQ(call.OsError, EBADF);
    EXPECT_FALSE(os::Close(InvalidDeviceHandle));
}

TEST(LinuxBackend, ErrorTextIsOneLowerCaseLine) {
    // The texts are the C library's messages with the first letter lowered: "Permission denied"
    // becomes "permission denied".
    EXPECT_EQ(os::ErrorText(EACCES), "permission denied");
    EXPECT_EQ(os::ErrorText(ENODEV), "no such device");
    EXPECT_EQ(os::ErrorText(EBUSY), "device or resource busy");
    EXPECT_EQ(os::ErrorText(ENOENT), "no such file or directory");
}

} // namespace
