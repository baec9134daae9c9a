// The disc type table: every known profile maps to its type and back, and no type claims
// traits that exclude each other.
#include "scsi/qrxDeviceTypes.h"

#include <gtest/gtest.h>

namespace {

// Upper bound of the loops over the known codes. A type added after this one has to move it, or
// those loops pass the new type by.
constexpr uint8_t LastCode = dtDDCDRW;

TEST(DiscTypes, ProfilesMapToTheirTypeAndBack) {
    for (uint8_t code = 1; code <= LastCode; ++code) {
        const TDiscTypeTraits &t = DiscTraits(code);
        // A type without a profile of its own cannot be found by profile, and 0x0000 has to give
        // dtUnknown, as checked below.
        if (t.Profile == 0)
            continue;
        // This also catches two types with the same profile, since the lookup can return only one
        // of their codes.
        EXPECT_EQ(DiscTypeOfProfile(t.Profile), code) << t.Name;
        EXPECT_STREQ(DiscTypeName(code), t.Name);
    }
    EXPECT_EQ(DiscTypeOfProfile(0x0000), dtUnknown);
    EXPECT_EQ(DiscTypeOfProfile(0xFFFF), dtUnknown);
}

TEST(DiscTypes, TraitsDoNotContradictEachOther) {
    for (uint8_t code = 0; code <= LastCode; ++code) {
        const TDiscTypeTraits &t = DiscTraits(code);
        SCOPED_TRACE(t.Name);
        // The flags are added as 0 or 1. A sum of 0 is allowed, which is what the unknown codes
        // have.
        EXPECT_LE(int(t.WriteOnce) + int(t.Overwritable) + int(t.ReadOnly), 1);
        if (t.ReadOnly) {
            EXPECT_FALSE(t.TestWrite || t.Streaming || t.Erasable);
            // A zero in the first place means that the type has no write features.
            EXPECT_EQ(t.WriteFeatures[0], 0);
        }
        EXPECT_FALSE(t.WriteOnce && t.Erasable);
        EXPECT_GT(t.SpeedUnit, 0.0);
    }
}

// How a type is written, closed and erased must fit what the type is.
TEST(DiscTypes, WritingClosingAndErasingFitTheType) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int code = 0; code <= 255; ++code) {
        const TDiscTypeTraits &t = DiscTraits(uint8_t(code));
        SCOPED_TRACE(t.Name);
        EXPECT_GE(t.PacketSize, 1) << "every WRITE is a whole number of packets";
        // Checks of the form !A || B read as "A implies B": here, only a write-once type may be
        // finalizable.
        EXPECT_TRUE(!t.Finalizable || t.WriteOnce) << "finalizable";
        EXPECT_TRUE(!t.ReserveTrack ||
                    (t.WriteOnce && t.SessionChoice == TSessionChoice::BeforeWriting))
            << "reserve track";
        EXPECT_TRUE(t.SessionChoice != TSessionChoice::NeverFinalized ||
                    (t.Overwritable && !t.Finalizable))
            << "never finalized";
        EXPECT_TRUE(t.Erase == TErase::Blank || t.Overwritable) << "formatted to erase";
        EXPECT_TRUE(!t.WriteParamsRequired || !(t.ReadOnly || t.Overwritable))
            << "page 05h required";
    }
}

TEST(DiscTypes, UnknownCodesReadAsNoDisc) {
    // A gap among the known codes, the first code after them and the largest code a byte can hold.
    for (int code : {7, LastCode + 1, 255}) {
        const TDiscTypeTraits &t = DiscTraits(uint8_t(code));
        EXPECT_STREQ(t.Name, "?");
        EXPECT_EQ(t.Closing, TClosing::RandomWritable);
        EXPECT_FALSE(t.WriteOnce || t.Overwritable || t.ReadOnly || t.TestWrite);
        EXPECT_FALSE(t.Finalizable || t.WriteParamsRequired || t.ReserveTrack);
        EXPECT_EQ(t.Erase, TErase::Blank);
        EXPECT_EQ(t.PacketSize, 1);
    }
    EXPECT_STREQ(DiscTypeName(dtUnknown), "none");
}

} // namespace
