// What the drive queries read from a virtual recorder: disc type, erasability, sessions and
// speeds, the fallbacks without GET CONFIGURATION, and the write parameters page they set.
#include "media_list.h"
#include "sense_text.h"
#include "virtual_drive_fixture.h"

#include "wire/bytes.h"
#include "wire/opcodes.h"

#include <cstring>

namespace {
struct TMediumCase {
    const char *Medium;
    uint8_t DiscType;
    bool Erasable;
};

// Erasable follows the medium, not the way it is written: a DVD-RW is erasable in both its
// sequential and its overwrite profile.
const TMediumCase MediumCases[] = {
    {"cd-r", dtCDR, false},
    {"cd-rw", dtCDRW, true},
    {"dvd-r", dtDVDR, false},
    {"dvd-rw", dtDVDRWSequential, true},
    {"dvd-rw-ro", dtDVDRWOverwrite, true},
    {"dvd+r", dtDVDPlusR, false},
    {"dvd+r-dl", dtDVDPlusRDL, false},
    {"dvd+rw", dtDVDPlusRW, true},
    {"dvd-ram", dtDVDRAM, true},
    {"bd-r", dtBDRSequential, false},
    {"bd-re", dtBDRE, true},
};

class BlankMedia : public VirtualDriveTest, public ::testing::WithParamInterface<TMediumCase> {};
} // namespace

TEST_P(BlankMedia, ReportTheirTypeErasabilityAndNoSession) {
    Load(GetParam().Medium);
    EXPECT_EQ(GetDiscType(*Dev), GetParam().DiscType);
    EXPECT_EQ(IsDiscErasable(*Dev), GetParam().Erasable);
    EXPECT_EQ(GetSessionCount(*Dev), 0);
    EXPECT_TRUE(CanWrite(*Dev));
    EXPECT_GT(GetMaxWriteSpeed(*Dev), 0);
}

INSTANTIATE_TEST_SUITE_P(DriveQueries, BlankMedia, ::testing::ValuesIn(MediumCases),
                         [](const auto &p) { return MediumTestName(p.param.Medium); });

using DriveQueries = VirtualDriveTest;

TEST_F(DriveQueries, DiscTypeComesFromTheProfileWithoutFurtherCommands) {
    Load("dvd+rw");
    EXPECT_EQ(GetDiscType(*Dev), dtDVDPlusRW);
    uint16_t profile;
    // Bytes 6 and 7 of the reply header hold the current profile, which arrives big-endian.
    // Copying them straight into a uint16_t gives 0x001A on a little-endian host only if the
    // library has already swapped them in place.
    std::memcpy(&profile, Dev->Configuration + 6, 2);
    EXPECT_EQ(profile, 0x001A); // kept in host order
    EXPECT_TRUE(IsDiscErasable(*Dev));
    // The two queries together send just these two commands. Neither READ DISC INFORMATION nor
    // READ TOC is needed once the profile is known.
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{op::GetConfiguration, op::GetConfiguration}));
}

struct TFallbackCase {
    const char *Medium;
    uint8_t DiscType;
    // The exact commands expected, in order, so a source asked too early or needlessly fails the
    // test too.
    std::vector<uint8_t> Opcodes;
};

class WithoutGetConfiguration : public VirtualDriveTest,
                                public ::testing::WithParamInterface<TFallbackCase> {};

TEST_P(WithoutGetConfiguration, DiscTypeFallsThroughItsSources) {
    vdrive::TOptions options;
    // The recorder then refuses the command, but the library still tries it first, which is why
    // every expected list begins with it.
    options.HasGetConfiguration = false;
    Load(GetParam().Medium, options);
    EXPECT_EQ(GetDiscType(*Dev), GetParam().DiscType);
    EXPECT_EQ(Opcodes(), GetParam().Opcodes);
}

// Without a profile the fallback tells only rewritable from write-once, in terms of CDs: the
// DVD+RW comes out as dtCDRW and the DVD-R as dtCDR.
INSTANTIATE_TEST_SUITE_P(
    DriveQueries, WithoutGetConfiguration,
    ::testing::Values(
        TFallbackCase{"cd-rw", dtCDRW, {op::GetConfiguration, op::ReadTocPmaAtip}},
        TFallbackCase{"cd-r", dtCDR, {op::GetConfiguration, op::ReadTocPmaAtip}},
        // No ATIP on a DVD: the disc information decides by its Erasable bit.
        TFallbackCase{
            "dvd+rw", dtCDRW, {op::GetConfiguration, op::ReadTocPmaAtip, op::ReadDiscInformation}},
        TFallbackCase{
            "dvd-r", dtCDR, {op::GetConfiguration, op::ReadTocPmaAtip, op::ReadDiscInformation}}),
    [](const auto &p) { return MediumTestName(p.param.Medium); });

TEST_F(DriveQueries, OneClosedSessionCountsOnce) {
    Load("cd-r");
    ASSERT_TRUE(SetWriteParameters(*Dev, false, true, dtCDR, false));
    std::vector<uint8_t> data(16 * 2048, 0xA5);
    // Sixteen blocks of 2048 bytes, 32768 in all, starting at block 0 of the blank disc.
    ASSERT_TRUE(Write10(*Dev, 0, 16, data.data(), uint32_t(data.size())));
    // The order matters: the cached data goes to the disc first, then track 1 is closed, and the
    // session that holds it last.
    ASSERT_TRUE(SynchronizeCache(*Dev, false));
    ASSERT_TRUE(CloseTrackOrSession(*Dev, true, false, 1));
    ASSERT_TRUE(CloseTrackOrSession(*Dev, false, false, 0));
    EXPECT_EQ(GetSessionCount(*Dev), 1);
    EXPECT_EQ(GetLastTrackNumber(*Dev), 1);
}

TEST_F(DriveQueries, SelectionOfADriveThatDoesNotAnswerStillMakesItCurrent) {
    Load("cd-r");
    // Only the INQUIRY is made to fail; the MODE SENSE commands that follow it get their normal
    // answers.
    Rec->InjectFault({op::Inquiry, -1, 1, StatusCheckCondition, sense::InternalTargetFailure});
    EXPECT_FALSE(SelectDevice(*Dev, 0));
    EXPECT_EQ(Dev->HostAdapter, Dev->Drives[0].HostAdapter);
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{op::Inquiry, op::ModeSense10, op::ModeSense10}));
    // The capabilities were read in spite of the failed INQUIRY, so the write bits are there.
    EXPECT_TRUE(CanWrite(*Dev));
}

TEST_F(DriveQueries, CapabilitiesWithoutThePageReadAsZero) {
    Load("cd-r");
    Rec->InjectFault({op::ModeSense10, -1, 1, StatusCheckCondition, sense::InvalidFieldInCdb});
    EXPECT_FALSE(RefreshCapabilities(*Dev));
    // Capabilities kept from an earlier reply would still say that the drive writes, so the failed
    // refresh has to clear them.
    EXPECT_FALSE(CanWrite(*Dev));
    uint8_t zero[sizeof Dev->Capabilities] = {};
    EXPECT_EQ(std::memcmp(Dev->Capabilities, zero, sizeof zero), 0);
}

TEST_F(DriveQueries, SpeedsComeFreshFromTheDrive) {
    Load("dvd+rw");
    uint16_t max = GetMaxWriteSpeed(*Dev);
    // Makes sure that 1385 kB/s, single speed for a DVD, really is a reduction; otherwise the
    // comparison after SetSpeed would prove nothing.
    ASSERT_GT(max, 1385);
    ASSERT_TRUE(SetSpeed(*Dev, 0, 1385));
    EXPECT_LT(GetCurrentWriteSpeed(*Dev), max);
    // A write speed of 0 sets no limit and brings the drive back to its maximum.
    ASSERT_TRUE(SetSpeed(*Dev, 0, 0));
    EXPECT_EQ(GetCurrentWriteSpeed(*Dev), max);
    EXPECT_GT(GetCurrentReadSpeed(*Dev), 0);
    EXPECT_EQ(Opcodes().back(), op::ModeSense10);
}

namespace {
struct TPageCase {
    const char *Name;
    const char *Medium;
    uint8_t DiscType;
    bool TestWrite, BurnProof, Open;
    // Expected bytes of the write parameters page. Byte2 combines buffer underrun protection
    // (0x40), link size valid (0x20), test write (0x10) and the write type in its low nibble; the
    // top two bits of Byte3 are the multi-session field.
    uint8_t Byte2, Byte3, LinkSize;
    uint32_t PacketSize;
};

// A test write keeps the multi-session bits even when Open is false: CdrTestWrite expects 0xC4,
// CdrClosedNoBurnProof 0x04. The DVD+R DL rows ask for BurnProof but expect 0x22, without the 0x40
// bit.
const TPageCase PageCases[] = {
    {"CdrTestWrite", "cd-r", dtCDR, true, true, false, 0x51, 0xC4, 0, 0},
    {"CdrOpen", "cd-r", dtCDR, false, true, true, 0x41, 0xC4, 0, 0},
    {"CdrClosedNoBurnProof", "cd-r", dtCDR, false, false, false, 0x01, 0x04, 0, 0},
    {"DvdRClosed", "dvd-r", dtDVDR, false, true, false, 0x60, 0x25, 16, 16},
    {"DvdROpen", "dvd-r", dtDVDR, false, true, true, 0x60, 0xE5, 16, 16},
    {"DvdRTestWrite", "dvd-r", dtDVDR, true, true, false, 0x70, 0xE5, 16, 16},
    {"DvdRwSequentialClosed", "dvd-rw", dtDVDRWSequential, false, true, false, 0x60, 0x05, 16, 16},
    {"DvdRwSequentialOpen", "dvd-rw", dtDVDRWSequential, false, true, true, 0x60, 0xC5, 16, 16},
    {"DvdPlusRClosed", "dvd+r", dtDVDPlusR, false, true, false, 0x62, 0x04, 0, 0},
    {"DvdPlusROpen", "dvd+r", dtDVDPlusR, false, true, true, 0x62, 0xE4, 16, 16},
    {"DvdPlusRDlOpen", "dvd+r-dl", dtDVDPlusRDL, false, true, true, 0x22, 0xC4, 0, 0},
    {"DvdPlusRDlClosed", "dvd+r-dl", dtDVDPlusRDL, false, true, false, 0x22, 0x04, 0, 0},
};

class WriteParameters : public VirtualDriveTest, public ::testing::WithParamInterface<TPageCase> {};
} // namespace

TEST_P(WriteParameters, PageReachesTheDrive) {
    const TPageCase &c = GetParam();
    Load(c.Medium);
    ASSERT_TRUE(SetWriteParameters(*Dev, c.TestWrite, c.BurnProof, c.DiscType, c.Open));
    // The page is read, edited and sent back. This is checked before the read-back below, which
    // adds another MODE SENSE to the list.
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{op::ModeSense10, op::ModeSelect10}));

    // Read back what the drive now holds as current values.
    uint8_t reply[512] = {};
    ASSERT_TRUE(ModeSense10(*Dev, reply, sizeof reply, 0x05, false));
    // The page follows the 8-byte header directly, or comes 8 bytes later when the drive puts a
    // block descriptor between them. The low six bits of a page's first byte are its code, so
    // finding 5 at offset 8 means there is no descriptor.
    const uint8_t *page = reply + ((reply[8] & 0x3F) == 5 ? 8 : 16);
    EXPECT_EQ(page[0] & 0x3F, 0x05);
    EXPECT_EQ(page[2], c.Byte2);
    EXPECT_EQ(page[3], c.Byte3);
    EXPECT_EQ(page[4] & 0x0F, 8);
    EXPECT_EQ(page[5], c.LinkSize);
    EXPECT_EQ(GetBE32(page + 10), c.PacketSize);
    // The audio pause length in frames: 150 at 75 frames a second is two seconds.
    EXPECT_EQ(GetBE16(page + 14), 150);
}

INSTANTIATE_TEST_SUITE_P(DriveQueries, WriteParameters, ::testing::ValuesIn(PageCases),
                         [](const auto &p) { return std::string(p.param.Name); });

TEST_F(DriveQueries, TestWriteIsRefusedWhereTheMediumHasNone) {
    Load("dvd+r");
    EXPECT_FALSE(SetWriteParameters(*Dev, true, true, dtDVDPlusR, false));
    // In fixed-format sense data the key is the low nibble of byte 2 and the additional sense code
    // is byte 12.
    EXPECT_EQ(Dev->Sense[2] & 0x0F, sense::InvalidFieldInParameterList.Key);
    EXPECT_EQ(Dev->Sense[12], sense::InvalidFieldInParameterList.Asc);
    EXPECT_EQ(Dev->LastSenseCode, SenseWord(sense::InvalidFieldInParameterList));
}
