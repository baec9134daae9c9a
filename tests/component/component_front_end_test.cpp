// The getters that front ends report from beyond the window's: the drive list's paths, the
// virtual recorder's host failure with its disc file, and the sense that ended a burn.
#include "burn_faults.h"
#include "burn_fixture.h"
#include "unwritable_file.h"

#include <gtest/gtest.h>

namespace {

using FrontEnd = BurnTest;

TEST_F(FrontEnd, DrivePathsEndAtTheCount) {
    Load("dvd+rw");
    const uint8_t count = Burner->GetDeviceCount();
    ASSERT_GE(count, 1);
    EXPECT_EQ(Burner->GetDevicePath(Burner->GetSelectedDevice()), Spec);
    EXPECT_TRUE(Burner->IsVirtualDevice(Burner->GetSelectedDevice()));
    for (uint8_t past : {count, uint8_t(255)}) {
        EXPECT_EQ(Burner->GetDevicePath(past), "") << int(past);
        EXPECT_FALSE(Burner->IsVirtualDevice(past)) << int(past);
    }
}

#ifndef _WIN32
// The recorder's disc file refuses the erase: the failure names the task and the FILE part
// of the address; a burn that went well leaves none.
TEST_F(FrontEnd, HostFailureNamesTheRecordersDiscFile) {
    Load("dvd-rw");
    ASSERT_TRUE(Burn(MakeImage(4 * 65536)));
    THostFailure none = Burner->GetHostFailure();
    EXPECT_EQ(none.Error, 0);
    EXPECT_EQ(none.DiscFile, "");

    TUnwritableFile locked(DiscPath());
    if (locked.Error == 0)
        GTEST_SKIP() << "no immutable flag here, and a read-only mode does not stop root";
    ASSERT_TRUE(Burner->EraseDisc(false));
    ASSERT_TRUE(WaitForEraseDone());
    EXPECT_TRUE(EraseFailed);
    THostFailure failure = Burner->GetHostFailure();
    EXPECT_EQ(failure.Error, locked.Error);
    EXPECT_EQ(failure.Task, THostTask::EmptyDisc);
    EXPECT_EQ(failure.DiscFile, DiscPath().string());
}
#endif

TEST_F(FrontEnd, FailedSenseTextIsTheFailedWritesAndEmptyAfterAGoodBurn) {
    Load("dvd+rw");
    ASSERT_TRUE(Burn(MakeImage(4 * 65536)));
    EXPECT_FALSE(WriteFailed);
    EXPECT_EQ(Burner->GetFailedSenseText(), "");

    const TSenseCode sense = sense::CannotWriteIncompatibleFormat;
    Rec->InjectFault(WriteFault(32, sense));
    ASSERT_TRUE(Burn(MakeImage(4 * 65536)));
    EXPECT_TRUE(WriteFailed);
    EXPECT_EQ(Burner->GetFailedSenseText(), ExplainSense(sense.Key, sense.Asc, sense.Ascq));
    EXPECT_NE(Burner->GetFailedSenseText(), "");
}

} // namespace
