// The drive table: display names from the INQUIRY fields, and drives without an address
// listed after the others.
#include "scsi/drive_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {
// A standard INQUIRY reply of a CD/DVD device.
struct TInquiry {
    uint8_t Bytes[64] = {};
    // The fields have fixed widths of 8, 16 and 4 bytes, 28 in all, padded with spaces and without
    // a terminator. A longer string would run into the next field.
    TInquiry(const char *vendor, const char *product, const char *revision) {
        Bytes[0] = 5;
        std::memset(Bytes + 8, ' ', 28);
        std::memcpy(Bytes + 8, vendor, std::strlen(vendor));
        std::memcpy(Bytes + 16, product, std::strlen(product));
        std::memcpy(Bytes + 32, revision, std::strlen(revision));
    }
};
} // namespace

TEST(DriveTable, DisplayNameCarriesAddressLetterAndInquiryFields) {
    TDriveEntry e{};
    TInquiry reply("HL-DT-ST", "DVDRAM GH24NSD1", "LG00");
    FillDriveEntry(e, {'E', "\\\\.\\E:"}, 1, 0, 0, reply.Bytes, true);
    // The two spaces before LG00 are one of padding, as the product has 15 of its 16 characters,
    // and one separator.
    EXPECT_STREQ(e.Name, "1:0:0,E: HL-DT-ST DVDRAM GH24NSD1  LG00 ");
    EXPECT_EQ(e.Letter, 'E');

    // A drive without a letter is passed as '?', and its path takes the letter's place in the
    // name.
    FillDriveEntry(e, {'?', "/dev/sr0"}, 2, 0, 0, reply.Bytes, true);
    EXPECT_EQ(std::string(e.Name).rfind("2:0:0,/dev/sr0: HL-DT-ST", 0), 0u) << e.Name;
    EXPECT_STREQ(e.Path, "/dev/sr0");
}

TEST(DriveTable, ControlCharactersBecomeSpacesAndOtherDevicesHaveNoFields) {
    TDriveEntry e{};
    TInquiry reply("VEN\tDOR", "PRO\x01UCT", "1\n0");
    FillDriveEntry(e, {'F', "\\\\.\\F:"}, 0, 1, 0, reply.Bytes, true);
    EXPECT_STREQ(e.Name, "0:1:0,F: VEN DOR  PRO UCT          1 0  ");

    reply.Bytes[0] = 0; // a disk, not a CD/DVD device
    FillDriveEntry(e, {'G', "\\\\.\\G:"}, 0, 2, 0, reply.Bytes, true);
    // The separators stay although the fields are empty, which leaves four spaces after the colon.
    EXPECT_STREQ(e.Name, "0:2:0,G:    ");
    // The reply has device type 5 here, but the last argument is false, so its fields are not
    // used.
    FillDriveEntry(e, {'H', "\\\\.\\H:"}, 0, 3, 0, TInquiry("A", "B", "C").Bytes, false);
    EXPECT_STREQ(e.Name, "0:3:0,H:    ");
}

TEST(DriveTable, DrivesWithoutAnAddressFollowWithHigherHostAdapters) {
    auto dev = std::make_unique<TSCSIDevice>();
    TInquiry reply("V", "P", "R");
    FillDriveEntry(dev->Drives[0], {'D', "d"}, 1, 0, 0, reply.Bytes, true);
    FillDriveEntry(dev->Drives[1], {'E', "e"}, 3, 1, 0, reply.Bytes, true);
    // Drives without an address are collected from the end of the table downwards, so the last
    // slot holds the first one found.
    FillDriveEntry(dev->Drives[MaxDrives - 1], {'F', "f"}, 0, 0, 0, reply.Bytes, true);
    FillDriveEntry(dev->Drives[MaxDrives - 2], {'G', "g"}, 0, 0, 0, reply.Bytes, true);
    AppendBackEntries(*dev, 2, 2);

    ASSERT_EQ(dev->DriveCount, 4);
    EXPECT_EQ(dev->Drives[2].Letter, 'F');
    // The highest host adapter among the addressed drives is 3, so these two get 4 and 5, and the
    // address in their names changes too.
    EXPECT_EQ(dev->Drives[2].HostAdapter, 4);
    EXPECT_EQ(std::string(dev->Drives[2].Name, 6), "4:0:0,");
    EXPECT_EQ(dev->Drives[3].Letter, 'G');
    EXPECT_EQ(dev->Drives[3].HostAdapter, 5);
    // The slot an entry was moved out of must not keep its old name.
    EXPECT_EQ(dev->Drives[MaxDrives - 1].Name[0], '\0');
}

TEST(DriveTable, AFullTableKeepsEveryBackEntry) {
    auto dev = std::make_unique<TSCSIDevice>();
    TInquiry reply("V", "P", "R");
    for (int i = 0; i < 24; ++i)
        FillDriveEntry(dev->Drives[i], {char('A' + i), "x"}, 0, uint8_t(i % 8), 0, reply.Bytes,
                       true);
    // With 24 addressed drives the two back entries already fill the slots they have to end up in,
    // but in reverse. Copying slot 25 straight to 24 would lose Z before it was moved.
    FillDriveEntry(dev->Drives[25], {'Y', "y"}, 0, 0, 0, reply.Bytes, true);
    FillDriveEntry(dev->Drives[24], {'Z', "z"}, 0, 0, 0, reply.Bytes, true);
    AppendBackEntries(*dev, 24, 2);
    ASSERT_EQ(dev->DriveCount, 26);
    EXPECT_EQ(dev->Drives[24].Letter, 'Y');
    EXPECT_EQ(dev->Drives[25].Letter, 'Z');
    EXPECT_EQ(dev->Drives[25].HostAdapter, 2);
}
