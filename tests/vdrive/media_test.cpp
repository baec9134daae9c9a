// What each medium looks like to a host on a new, blank disc: identity, profile, features,
// disc and track information, capacity, speeds, and which writes and pages it accepts.
#include "media_list.h"
#include "raw_cdb_drive.h"
#include "test_dir.h"
#include "test_image.h"
#include "vdrive/backend.h"
#include "virtual_drive_address.h"

#include <cstring>

namespace fs = std::filesystem;
using vtest::TDrive;

namespace {

struct TMediumCase {
    const char *Name;
    uint16_t Profile;
    // In sectors of 2048 bytes: 2295104 of them are 4700372992 bytes. A blank disc reports the
    // same number as the size of its one track.
    uint32_t Capacity;
    bool Erasable;
    bool TestWrite;
    bool Overwritable; // formatted and writable anywhere from the start
    uint16_t WriteFeature;
    // Padded with spaces to the 16 bytes of the INQUIRY product field, since the test compares the
    // whole field.
    const char *Product;
    uint16_t MaxWriteKBs;
};

// dvd-rw and dvd-rw-ro are one product in two states: capacity, name and speed agree, while
// profile, write feature, test write and overwriting differ. The 0041h that bd-r has twice is a
// profile number and a feature number, two separate lists.
const TMediumCase Media[] = {
    {"cd-r", 0x0009, 359849, false, true, false, 0x002D, "VIRTUAL CD-R    ", 8467},
    {"cd-rw", 0x000A, 359849, true, true, false, 0x002D, "VIRTUAL CD-RW   ", 4234},
    {"dvd-r", 0x0011, 2295104, false, true, false, 0x002F, "VIRTUAL DVD-R   ", 22160},
    {"dvd-rw", 0x0014, 2295104, true, true, false, 0x002F, "VIRTUAL DVD-RW  ", 8310},
    {"dvd-rw-ro", 0x0013, 2295104, true, false, true, 0x0026, "VIRTUAL DVD-RW  ", 8310},
    {"dvd+r", 0x001B, 2295104, false, false, false, 0x002B, "VIRTUAL DVD+R   ", 22160},
    {"dvd+r-dl", 0x002B, 4173824, false, false, false, 0x003B, "VIRTUAL DVD+R DL", 11080},
    {"dvd+rw", 0x001A, 2295104, true, false, true, 0x002A, "VIRTUAL DVD+RW  ", 11080},
    {"dvd-ram", 0x0012, 2236704, true, false, true, 0x0020, "VIRTUAL DVD-RAM ", 6925},
    {"bd-r", 0x0041, 12219392, false, false, false, 0x0041, "VIRTUAL BD-R    ", 35960},
    {"bd-re", 0x0043, 12219392, true, false, true, 0x0020, "VIRTUAL BD-RE   ", 8990},
};

class BlankMedium : public ::testing::TestWithParam<TMediumCase> {
  protected:
    // The disc file does not exist: queries must not need it.
    fs::path Dir = MakeTestDir();
    // Made after Dir, whose path it takes: members are initialized in the order they are declared.
    // No options are given, so the disc has the full capacity of the table.
    TDrive Drive{GetParam().Name, Dir / "disc.img"};
};

TEST_P(BlankMedium, IdentifiesAsTheVirtualRecorderOfItsMedium) {
    auto r = Drive.In({op::Inquiry, 0, 0, 0, 64, 0}, 64);
    ASSERT_TRUE(r.Good());
    ASSERT_EQ(r.Data.size(), 64u);
    EXPECT_EQ(r.Data[0], 0x05);
    EXPECT_EQ(std::string(r.Data.begin() + 8, r.Data.begin() + 16), "PLIVANTO");
    EXPECT_EQ(std::string(r.Data.begin() + 16, r.Data.begin() + 32), GetParam().Product);
}

TEST_P(BlankMedium, ReportsItsProfileAndCurrentWriteFeature) {
    // 02h in byte 1 asks for one feature only, the one named in bytes 2-3; feature 0000h is the
    // profile list.
    auto r = Drive.In({op::GetConfiguration, 0x02, 0, 0, 0, 0, 0, 0, 114, 0}, 114);
    ASSERT_TRUE(r.Good());
    EXPECT_EQ(GetBE16(&r.Data[6]), GetParam().Profile);
    ASSERT_EQ(GetBE16(&r.Data[8]), 0x0000); // only the profile list
    uint8_t listLength = r.Data[11];
    // The length field does not count its own 4 bytes: 8 of header and 4 of feature header, less
    // 4, leave 8 plus the list.
    EXPECT_EQ(GetBE32(&r.Data[0]), 8u + listLength);
    int current = 0;
    // Profile descriptors are 4 bytes long: the number in the first two, and bit 0 of the third
    // set on the current one.
    for (size_t at = 12; at < 12u + listLength; at += 4)
        if (r.Data[at + 2] & 1) {
            ++current;
            EXPECT_EQ(GetBE16(&r.Data[at]), GetParam().Profile);
        }
    EXPECT_EQ(current, 1);

    uint16_t feature = GetParam().WriteFeature;
    r = Drive.In(
        {op::GetConfiguration, 0x02, uint8_t(feature >> 8), uint8_t(feature), 0, 0, 0, 0, 64, 0},
        64);
    ASSERT_TRUE(r.Good());
    ASSERT_GE(r.Data.size(), 12u);
    EXPECT_EQ(GetBE16(&r.Data[8]), feature);
    EXPECT_EQ(r.Data[10] & 1, 1) << "write feature is current";
}

TEST_P(BlankMedium, IsANewBlankDiscWithOneEmptySession) {
    auto r = Drive.DiscInfo();
    ASSERT_TRUE(r.Good());
    // Counts what follows the 2-byte length field, so the whole reply is 34 bytes.
    EXPECT_EQ(GetBE16(&r.Data[0]), 32);
    EXPECT_EQ((r.Data[2] >> 4) & 1, GetParam().Erasable);
    EXPECT_EQ((r.Data[2] >> 2) & 3, 0) << "state of last session: empty";
    EXPECT_EQ(r.Data[2] & 3, 0) << "disc status: blank";
    EXPECT_EQ(r.Data[4], 1) << "sessions";
    EXPECT_EQ(r.Data[6], 1) << "last track in last session";

    r = Drive.TrackInfo(1, 1);
    ASSERT_TRUE(r.Good());
    EXPECT_EQ(GetBE32(&r.Data[8]), 0u) << "track start";
    EXPECT_EQ(r.Data[7] & 1, 1) << "NWA valid";
    EXPECT_EQ(GetBE32(&r.Data[12]), 0u) << "NWA";
    // On CD two blocks are kept back for the run-out after the data: cd-r has 359849 - 2 = 359847
    // free, while the track size stays 359849.
    uint32_t runOut = std::string_view(GetParam().Name).starts_with("cd") ? 2 : 0;
    EXPECT_EQ(GetBE32(&r.Data[16]), GetParam().Capacity - runOut) << "free blocks";
    EXPECT_EQ(GetBE32(&r.Data[24]), GetParam().Capacity) << "track size";
    EXPECT_FALSE(fs::exists(Drive.File)) << "queries created nothing";
}

TEST_P(BlankMedium, AcceptsTheTestWriteBitOnlyWhereTheMediumHasIt) {
    auto r = Drive.SetMultiSession(3, true);
    if (GetParam().TestWrite) {
        EXPECT_TRUE(r.Good());
        // The page starts after the 8-byte header; bit 4 of its byte 2 is the test write bit.
        EXPECT_EQ(Drive.ModeSense(0x05).Data[8 + 2] & 0x10, 0x10);
    } else {
        EXPECT_SENSE(r, sense::InvalidFieldInParameterList);
        EXPECT_EQ(Drive.ModeSense(0x05).Data[8 + 2] & 0x10, 0) << "page unchanged";
    }
}

TEST_P(BlankMedium, ReportsItsWriteSpeedsInTheCapabilitiesPage) {
    auto r = Drive.ModeSense(0x2A, 128);
    ASSERT_TRUE(r.Good());
    const uint8_t *page = &r.Data[8];
    ASSERT_EQ(page[0], 0x2A);
    EXPECT_NE(page[3], 0) << "can write";
    EXPECT_EQ(page[4] & 0x80, 0x80) << "underrun protection";
    EXPECT_EQ(GetBE16(page + 18), GetParam().MaxWriteKBs);
    EXPECT_EQ(GetBE16(page + 20), GetParam().MaxWriteKBs);
    uint16_t count = GetBE16(page + 30);
    ASSERT_GT(count, 1);
    // The page length leaves out the first two bytes: 32 fixed bytes and 4 per speed, less 2. Four
    // speeds give 46.
    EXPECT_EQ(page[1], 30 + 4 * count);
    EXPECT_EQ(GetBE16(page + 32 + 2), GetParam().MaxWriteKBs) << "fastest descriptor first";
    // Each descriptor holds its speed in its last two bytes. The order is strict: a speed listed
    // twice would fail too.
    for (int i = 1; i < count; ++i)
        EXPECT_LT(GetBE16(page + 32 + 4 * i + 2), GetBE16(page + 32 + 4 * (i - 1) + 2));
}

TEST_P(BlankMedium, WritesAnywhereOnlyWhenOverwritable) {
    // On a blank sequential disc the next writable address is 0, so a write at 64 leaves a gap and
    // is refused before a disc file is made.
    auto r = Drive.Write(64, 16);
    if (GetParam().Overwritable) {
        EXPECT_TRUE(r.Good());
        EXPECT_TRUE(fs::exists(Drive.File)) << "the file is made at the first write";
    } else {
        EXPECT_SENSE(r, sense::InvalidAddressForWrite);
        EXPECT_FALSE(fs::exists(Drive.File));
    }
}

INSTANTIATE_TEST_SUITE_P(Media, BlankMedium, ::testing::ValuesIn(Media),
                         [](const auto &p) { return MediumTestName(p.param.Name); });

TEST(Capacity, IsConfigurable) {
    vdrive::TOptions options = TDrive::QuickOptions();
    options.CapacitySectors = 1008; // whole 16-block units: all of it is free
    TDrive d("dvd-r", MakeTestDir() / "disc.img", options);
    EXPECT_EQ(GetBE32(&d.TrackInfo(1, 1).Data[16]), 1008u);
    // The start is valid, but 1009 blocks from 0 end one past the last of the 1008.
    EXPECT_SENSE(d.Write(0, 1009), sense::EndOfUserArea);
}

struct TRomCase {
    const char *Name;
    uint16_t Profile;
};

class RomMedium : public ::testing::TestWithParam<TRomCase> {};

TEST_P(RomMedium, ReadsAnIsoFileAndNeverWritesIt) {
    // 82020 bytes: 40 whole sectors and 100 bytes of a 41st, so that rounding up and padding both
    // show.
    const int64_t size = 40 * 2048 + 100;
    fs::path iso = WriteImage(MakeTestDir() / "image.iso", size);
    TDrive d(GetParam().Name, iso);
    auto config = d.In({op::GetConfiguration, 0x02, 0, 0, 0, 0, 0, 0, 114, 0}, 114);
    EXPECT_EQ(GetBE16(&config.Data[6]), GetParam().Profile);
    auto info = d.DiscInfo();
    // 0Eh is 01110b: bits 1-0 are 2 (complete disc), bits 3-2 are 3 (complete session), and bit 4
    // is 0 (not erasable).
    EXPECT_EQ(info.Data[2], 0x0E) << "complete disc, complete session, not erasable";
    auto capacity = d.In({op::ReadCapacity, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8);
    // READ CAPACITY gives the address of the last block, not the count.
    EXPECT_EQ(GetBE32(&capacity.Data[0]), 40u) << "41 blocks, rounded up";
    EXPECT_EQ(GetBE32(&capacity.Data[4]), 2048u);
    // The last whole sector and the partial one, in one read across the end of the file data.
    auto read = d.Read(39, 2);
    ASSERT_TRUE(read.Good());
    EXPECT_EQ(0,
              std::memcmp(read.Data.data(), ImageBytes(39 * 2048, 2048 + 100).data(), 2048 + 100));
    EXPECT_EQ(read.Data[2048 + 100], 0) << "past the end of the file: zeros";
    EXPECT_SENSE(d.Read(41, 1), sense::LbaOutOfRange);
    // Address 41 is past the end, yet the medium is what the sense names: that check comes before
    // the address check.
    EXPECT_SENSE(d.Write(41, 1), sense::CannotWriteIncompatibleFormat);
    EXPECT_SENSE(d.Write(0, 1), sense::CannotWriteIncompatibleFormat);
    EXPECT_TRUE(d.SyncCache().Good());
    EXPECT_SENSE(d.Close(2), sense::CannotWriteIncompatibleFormat);
    d.Reattach();
    // Still 82020 bytes: the file is not padded to the 83968 of 41 full sectors, even after the
    // recorder has been attached again.
    EXPECT_EQ(fs::file_size(iso), uint64_t(size));
    EXPECT_FALSE(fs::exists(iso.string() + ".state"));
}

INSTANTIATE_TEST_SUITE_P(Media, RomMedium,
                         ::testing::Values(TRomCase{"cd-rom", 0x0008}, TRomCase{"dvd-rom", 0x0010},
                                           TRomCase{"bd-rom", 0x0040}),
                         [](const auto &p) { return MediumTestName(p.param.Name); });

TEST(RomMedium, MissingIsoFailsToAttachWithTheReason) {
    fs::path iso = MakeTestDir() / "missing.iso";
    std::string error;
    EXPECT_EQ(vdrive::Attach(VirtualDriveAddress("dvd-rom", iso), &error), nullptr);
    EXPECT_EQ(error, "cannot open ISO image '" + iso.string() + "': No such file or directory");
    TDeviceHandle handle = 0;
    int osError = 0;
    // The same failure as the transport sees it: no handle, and an error code other than 0.
    EXPECT_FALSE(VirtualOpen(VirtualDriveAddress("dvd-rom", iso).c_str(), &handle, &osError));
    EXPECT_NE(osError, 0);
}

} // namespace
