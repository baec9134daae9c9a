// The opcode table: each command once, its CDB length the one its group gives, the commands
// that send data to the drive, and what an unknown code looks like.
#include "wire/opcodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

// SPC-3 4.3.4.1: the operation code's top three bits give the CDB's length.
const std::map<int, uint8_t> LengthByGroup = {{0, 6}, {1, 10}, {2, 10}, {4, 16}, {5, 12}};

TEST(OpcodeTable, EachCommandOnceNamedAndSizedByItsGroup) {
    std::set<uint8_t> codes;
    std::set<std::string> names;
    for (const TOpcodeInfo &info : KnownOpcodes()) {
        SCOPED_TRACE(info.Name ? info.Name : "(no name)");
        EXPECT_TRUE(codes.insert(info.Code).second) << "code listed twice";
        ASSERT_NE(info.Name, nullptr);
        EXPECT_TRUE(names.insert(info.Name).second) << "name listed twice";
        ASSERT_TRUE(LengthByGroup.count(info.Code >> 5)) << "a reserved or vendor group";
        EXPECT_EQ(info.CdbLength, LengthByGroup.at(info.Code >> 5));
        EXPECT_EQ(OpcodeInfo(info.Code).Code, info.Code);
        EXPECT_STREQ(OpcodeInfo(info.Code).Name, info.Name);
    }
}

TEST(OpcodeTable, NamesAsT10WritesThem) {
    const std::map<uint8_t, std::string> expected = {
        {0x00, "TEST UNIT READY"},
        {0x12, "INQUIRY"},
        {0x28, "READ(10)"},
        {0x2A, "WRITE(10)"},
        {0x35, "SYNCHRONIZE CACHE(10)"},
        {0x43, "READ TOC/PMA/ATIP"},
        {0x46, "GET CONFIGURATION"},
        {0x51, "READ DISC INFORMATION"},
        {0x5A, "MODE SENSE(10)"},
        {0x5B, "CLOSE TRACK/SESSION"},
        {0xA1, "BLANK"},
        {0xBB, "SET CD SPEED"},
    };
    for (const auto &[code, name] : expected) {
        const char *got = OpcodeInfo(code).Name;
        EXPECT_EQ(got ? got : "(none)", name) << int(code);
    }
}

// The commands whose data goes to the drive: the kernel does not say which way a command's
// data goes, so anything else with data is read from the drive.
TEST(OpcodeTable, DataToTheDriveExactlyForTheCommandsThatSendIt) {
    const std::set<uint8_t> sending = {0x04, 0x0A, 0x15, 0x2A, 0x2E, 0x3B, 0x54,
                                       0x55, 0x5D, 0x8A, 0xA3, 0xAA, 0xB6, 0xBF};
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        bool out = OpcodeInfo(uint8_t(code)).Direction == TDataDirection::Out;
        EXPECT_EQ(out, sending.count(uint8_t(code)) == 1);
    }
    const std::set<uint8_t> reading = {0x03, 0x12, 0x23, 0x25, 0x28, 0x43, 0x46,
                                       0x4A, 0x51, 0x52, 0x5A, 0x5C, 0xAC, 0xAD};
    for (uint8_t code : reading)
        EXPECT_EQ(OpcodeInfo(code).Direction, TDataDirection::In) << int(code);
    const std::set<uint8_t> none = {0x00, 0x1B, 0x35, 0x53, 0x5B, 0xA1, 0xBB};
    for (uint8_t code : none)
        EXPECT_EQ(OpcodeInfo(code).Direction, TDataDirection::None) << int(code);
}

struct TUnknownCase {
    uint8_t Code;
    uint8_t CdbLength;
};

TEST(OpcodeTable, UnknownCodeHasNoNameNoDataAndItsGroupsLength) {
    const TUnknownCase cases[] = {{0x02, 6},  {0x1F, 6},  {0x3F, 10}, {0x5F, 10},
                                  {0x60, 10}, {0x7F, 10}, {0x9E, 16}, {0x88, 16},
                                  {0xA0, 12}, {0xBE, 12}, {0xC0, 10}, {0xFF, 10}};
    for (const TUnknownCase &c : cases) {
        SCOPED_TRACE(int(c.Code));
        TOpcodeInfo info = OpcodeInfo(c.Code);
        EXPECT_EQ(info.Code, c.Code);
        EXPECT_EQ(info.Name, nullptr);
        EXPECT_EQ(info.CdbLength, c.CdbLength);
        EXPECT_EQ(info.Direction, TDataDirection::None);
    }
}

} // namespace
