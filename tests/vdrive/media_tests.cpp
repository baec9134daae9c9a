/*
 * Checks that a dvd+rw recorder answers a 64-byte INQUIRY with good status.
 */
#include "vdrive_test_util.h"
TEST(Smoke, Inquiry) {
    vtest::TDrive d("dvd+rw", vtest::TestDir() / "disc.img");
    auto r = d.In({0x12, 0, 0, 0, 64, 0}, 64);
    ASSERT_TRUE(r.Good());
}
