// The initiator's disc type table and the recorder's media table describe the same discs:
// for every medium the recorder holds, the type its profile maps to must say what the medium
// is, and what the recorder answers over the transport must bear that out.
#include "media_list.h"
#include "raw_cdb_drive.h"
#include "scsi/qrxDeviceTypes.h"
#include "test_dir.h"
#include "vdrive/media.h"
#include "wire/disc_info.h"
#include "wire/mmc_features.h"
#include "wire/mode_pages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vdrive::TFamily;
using vdrive::TMedium;

constexpr TMedium LastMedium = TMedium::BDROM;

double SpeedUnitOf(TFamily f) {
    switch (f) {
    case TFamily::CD: return 176.46;
    case TFamily::DVD: return 1385.0;
    case TFamily::BD: return 4495.5;
    }
    return 0;
}

const TDiscTypeTraits &TraitsOf(const vdrive::TMediumInfo &m) {
    return DiscTraits(DiscTypeOfProfile(m.Profile));
}

TEST(DiscTypesAgainstMedia, EveryMediumIsTheTypeItsProfileNames) {
    for (int i = 0; i <= int(LastMedium); ++i) {
        const vdrive::TMediumInfo &m = vdrive::InfoOf(TMedium(i));
        const TDiscTypeTraits &t = TraitsOf(m);
        SCOPED_TRACE(std::string("recorder medium ") + m.Name + ", disc type " + t.Name);
        ASSERT_NE(DiscTypeOfProfile(m.Profile), dtUnknown) << "no disc type has this profile";
        EXPECT_EQ(t.Profile, m.Profile);
        EXPECT_EQ(t.ReadOnly, m.ReadOnly) << "read-only";
        EXPECT_EQ(t.TestWrite, m.TestWrite) << "test write";
        // The recorder writes a CD-RW or DVD-RW in sessions too, but blanks it again.
        EXPECT_EQ(t.WriteOnce, m.Sequential && !m.Erasable) << "write-once";
        EXPECT_EQ(t.Overwritable, !m.Sequential && !m.ReadOnly) << "overwritable";
        // Rewritable by its type, or by the disc information's Erasable bit the recorder sets.
        EXPECT_EQ(t.Erasable || m.Erasable, !t.WriteOnce && !t.ReadOnly) << "erasable";
        EXPECT_DOUBLE_EQ(t.SpeedUnit, SpeedUnitOf(m.Fam)) << "speed unit of the family";
        // The recorder refuses a WRITE of a random-writable disc that is not whole units.
        EXPECT_TRUE(m.Sequential || t.PacketSize % m.Align == 0) << "packet size";
    }
}

// The first feature descriptor of a GET CONFIGURATION reply for one feature, or nullptr.
const uint8_t *FeatureIn(const std::vector<uint8_t> &reply, uint16_t code) {
    for (size_t at = configuration::HeaderSize;
         at + configuration::DescriptorHeaderSize <= reply.size();
         at += configuration::DescriptorHeaderSize + reply[at + 3])
        if (configuration::FeatureCode(&reply[at]) == code)
            return &reply[at];
    return nullptr;
}

class DiscTypesAgainstRecorder : public ::testing::TestWithParam<TTestMedium> {};

TEST_P(DiscTypesAgainstRecorder, AnswersBearOutTheDiscType) {
    vtest::TDrive drive(GetParam().Name, MakeTestDir() / "disc.img");
    vtest::TReply config =
        drive.In({op::GetConfiguration, 0x00, 0, 0, 0, 0, 0, 0x10, 0x00, 0}, 0x1000);
    ASSERT_TRUE(config.Good());
    uint8_t type = DiscTypeOfProfile(configuration::CurrentProfile(config.Data.data()));
    const TDiscTypeTraits &t = DiscTraits(type);
    SCOPED_TRACE(std::string("disc type ") + t.Name);
    ASSERT_NE(type, dtUnknown);

    bool writeFeatureCurrent = t.WriteFeatures[0] == 0;
    for (uint16_t f : t.WriteFeatures) {
        const uint8_t *d = f ? FeatureIn(config.Data, f) : nullptr;
        writeFeatureCurrent = writeFeatureCurrent || (d && configuration::IsCurrent(d));
    }
    EXPECT_TRUE(writeFeatureCurrent) << "none of the type's write features is current";

    vtest::TReply caps = drive.ModeSense(mode_page::Capabilities);
    ASSERT_TRUE(caps.Good());
    const uint8_t *page = caps.Data.data() + mode_page::HeaderSize;
    EXPECT_EQ(page[capabilities::WriteByte] & t.CapabilityWriteBit, t.CapabilityWriteBit)
        << "page 2Ah does not say the drive writes it";

    vtest::TReply info = drive.DiscInfo();
    ASSERT_TRUE(info.Good());
    EXPECT_TRUE(t.Overwritable || disc_info::StatusOf(info.Data.data()) == disc_info::Blank)
        << "a new disc is blank";
    EXPECT_EQ(t.Erasable || disc_info::IsErasable(info.Data.data()), !t.WriteOnce)
        << "erasable, as the initiator decides it";

    vtest::TReply test =
        drive.EditWritePage([](uint8_t *p) { p[2] |= write_params::TestWriteBit; });
    EXPECT_EQ(test.Good(), t.TestWrite) << "page 05h with Test Write";
}

INSTANTIATE_TEST_SUITE_P(WritableMedia, DiscTypesAgainstRecorder,
                         ::testing::ValuesIn(WritableMedia), TTestMediumName());

} // namespace
