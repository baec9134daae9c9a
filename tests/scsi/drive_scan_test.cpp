// The drive scan with a virtual recorder: what it lists, the settings it resets, and a scan
// that finds no drive.
#include "virtual_drive_fixture.h"

#include "scsi/os_backend.h"
#include "scsi/transport.h"

#include <cstring>

using DriveScan = VirtualDriveTest;

TEST_F(DriveScan, ListsTheVirtualRecorderFirstWithItsMedium) {
    Load("dvd+r-dl");
    const char *name = GetDeviceName(*Dev, 0);
    ASSERT_NE(name, nullptr);
    // rfind from position 0 can match only at the start, so this is a prefix test that leaves the
    // revision open.
    EXPECT_EQ(std::string(name).rfind("0:0:0,virtual: PLIVANTO VIRTUAL DVD+R DL", 0), 0u) << name;
    EXPECT_EQ(name[std::strlen(name) - 1], ' ');
    EXPECT_EQ(std::string(Dev->Drives[0].Path), Spec);
    EXPECT_TRUE(Dev->Initialized);
    EXPECT_TRUE(Dev->UseSPTI);
    // The count is the first index past the list, and the name there is a null pointer, not an
    // empty string.
    EXPECT_EQ(GetDeviceName(*Dev, GetDeviceCount(*Dev)), nullptr);
}

TEST_F(DriveScan, ResetsJobSettingsAndKeepsBurnProof) {
    Load("cd-r");
    Dev->TestWrite = true;
    Dev->FinalizeDisc = true;
    Dev->BurnProof = true;
    // Gives the scan a write speed other than 0 to reset.
    SetSpeed(*Dev, 0, 7056);
    ScanDevices(*Dev);
    EXPECT_FALSE(Dev->TestWrite);
    EXPECT_FALSE(Dev->FinalizeDisc);
    EXPECT_TRUE(Dev->BurnProof);
    EXPECT_EQ(Dev->WriteSpeed, 0);
    EXPECT_FALSE(Dev->CloseAfterCommand);
}

TEST_F(DriveScan, WithoutAnyDriveFindsNothingAndRefusesCommands) {
    if (!os::ScanCandidates().empty())
        GTEST_SKIP() << "this machine has an optical drive";
    SetScanVirtualDrive("");
    EXPECT_FALSE(ScanDevices(*Dev));
    EXPECT_EQ(GetDeviceCount(*Dev), 0);
    EXPECT_FALSE(Dev->Initialized);
    // With nothing listed, index 0 is out of range too, and the device stays uninitialized, so
    // both calls must fail.
    EXPECT_FALSE(SelectDevice(*Dev, 0));
    EXPECT_FALSE(TestUnitReady(*Dev));
}

TEST_F(DriveScan, ReadOnlyMediumWithoutItsImageIsNotListed) {
    Spec = SpecFor("dvd-rom", "missing.iso");
    SetScanVirtualDrive(Spec.c_str());
    ScanDevices(*Dev);
    // The machine's own drives may be listed as well, so the paths are compared instead of
    // expecting a count of zero.
    for (int i = 0; i < GetDeviceCount(*Dev); ++i)
        EXPECT_NE(std::string(Dev->Drives[i].Path), Spec);
}
