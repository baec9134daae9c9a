// The MMC command wrappers: the CDB each one sends, and what they keep in the device record.
#include "virtual_drive_fixture.h"

#include "wire/bytes.h"
#include "wire/opcodes.h"

#include <cstring>
#include <functional>

namespace {
// One row of the table test. Call gets the device and a scratch buffer and drops the wrapper's
// result. Cdb is compared as text, so it has to be lower-case hex with single spaces, and Length
// counts bytes, not blocks.
struct TWrapperCase {
    const char *Name;
    std::function<void(TSCSIDevice &, uint8_t *buffer)> Call;
    const char *Cdb;
    TDataDirection Direction;
    uint32_t Length;
};

// Multi-byte CDB fields are big-endian: Read10 at 0x10203 for 16 blocks gives 00 01 02 03 in bytes
// 2-5 and 00 10 in bytes 7-8, and 16 x 2048 makes the 32768 bytes. ModeSenseDefaults sends aa,
// which is page 0x2A with 0x80 added to ask for default values. A session close still carries the
// number it was given, here 07 in byte 5. A speed of 0 goes out as ff ff.
const TWrapperCase WrapperCases[] = {
    {"TestUnitReady", [](auto &d, auto) { TestUnitReady(d); }, "00 00 00 00 00 00",
     TDataDirection::None, 0},
    {"RezeroUnit", [](auto &d, auto) { RezeroUnit(d); }, "01 00 00 00 00 00", TDataDirection::None,
     0},
    {"FormatUnit", [](auto &d, auto b) { FormatUnit(d, 0x11, b, 12); }, "04 11 00 00 00 00",
     TDataDirection::Out, 12},
    {"Inquiry", [](auto &d, auto b) { Inquiry(d, b); }, "12 00 00 00 40 00", TDataDirection::In,
     64},
    {"LoadImmediate", [](auto &d, auto) { LoadMedium(d, true); }, "1b 01 00 00 03 00",
     TDataDirection::None, 0},
    {"Eject", [](auto &d, auto) { EjectMedium(d, false); }, "1b 00 00 00 02 00",
     TDataDirection::None, 0},
    {"AllowRemoval", [](auto &d, auto) { AllowMediumRemoval(d); }, "1e 00 00 00 00 00",
     TDataDirection::None, 0},
    {"Read10", [](auto &d, auto b) { Read10(d, 0x10203, 16, b); }, "28 00 00 01 02 03 00 00 10 00",
     TDataDirection::In, 32768},
    {"Write10", [](auto &d, auto b) { Write10(d, 0, 2, b, 4096); }, "2a 00 00 00 00 00 00 00 02 00",
     TDataDirection::Out, 4096},
    {"SyncCacheImmediate", [](auto &d, auto) { SynchronizeCache(d, true); },
     "35 02 00 00 00 00 00 00 00 00", TDataDirection::None, 0},
    {"ReadAtip", [](auto &d, auto b) { ReadTocPmaAtip(d, 4, 0, 30, b, true); },
     "43 02 04 00 00 00 00 00 1e 00", TDataDirection::In, 30},
    {"GetConfiguration", [](auto &d, auto b) { GetConfiguration(d, b, 114, 0x2F); },
     "46 02 00 2f 00 00 00 00 72 00", TDataDirection::In, 114},
    {"DiscInformation", [](auto &d, auto) { ReadDiscInformation(d, d.DiscInfo, 64); },
     "51 00 00 00 00 00 00 00 40 00", TDataDirection::In, 64},
    {"TrackInformation", [](auto &d, auto) { ReadTrackInformation(d, 1); },
     "52 01 00 00 00 01 00 00 26 00", TDataDirection::In, 38},
    {"ReserveTrack", [](auto &d, auto) { ReserveTrack(d, 0x12345); },
     "53 00 00 00 00 00 01 23 45 00", TDataDirection::None, 0},
    {"ModeSelect", [](auto &d, auto b) { ModeSelect10(d, b, 60); }, "55 10 00 00 00 00 00 00 3c 00",
     TDataDirection::Out, 60},
    {"ModeSenseDefaults", [](auto &d, auto b) { ModeSense10(d, b, 128, 0x2A, true); },
     "5a 00 aa 00 00 00 00 00 80 00", TDataDirection::In, 128},
    {"ModeSenseCurrent", [](auto &d, auto b) { ModeSense10(d, b, 512, 0x05, false); },
     "5a 00 05 00 00 00 00 02 00 00", TDataDirection::In, 512},
    {"CloseSessionIgnoresNumber", [](auto &d, auto) { CloseTrackOrSession(d, false, true, 7); },
     "5b 01 02 00 00 07 00 00 00 00", TDataDirection::None, 0},
    {"CloseTrack", [](auto &d, auto) { CloseTrackOrSession(d, true, false, 1); },
     "5b 00 01 00 00 01 00 00 00 00", TDataDirection::None, 0},
    {"CloseTrackSession", [](auto &d, auto) { CloseTrackSession(d, true, 6, 0, 0, 0); },
     "5b 01 06 00 00 00 00 00 00 00", TDataDirection::None, 0},
    {"BufferCapacity", [](auto &d, auto) { ReadBufferCapacity(d); },
     "5c 00 00 00 00 00 00 00 20 00", TDataDirection::In, 32},
    {"BlankMinimal", [](auto &d, auto) { Blank(d, true); }, "a1 11 00 00 00 00 00 00 00 00 00 00",
     TDataDirection::None, 0},
    {"BlankFull", [](auto &d, auto) { Blank(d, false); }, "a1 10 00 00 00 00 00 00 00 00 00 00",
     TDataDirection::None, 0},
    {"SetStreaming", [](auto &d, auto) { SetStreamingSpeed(d, 1000, 11080, 1000, 11080, 1000); },
     "b6 00 00 00 00 00 00 00 00 00 1c 00", TDataDirection::Out, 28},
    {"SetCDSpeedMaximum", [](auto &d, auto) { SetCDSpeed(d, 0, 0); },
     "bb 01 ff ff ff ff 00 00 00 00 00 00", TDataDirection::None, 0},
    {"SetSpeed", [](auto &d, auto) { SetSpeed(d, 0, 7056); }, "bb 01 ff ff 1b 90 00 00 00 00 00 00",
     TDataDirection::None, 0},
    {"Timestamp", [](auto &d, auto) { SendTimestamp(d, 0); }, "bf 00 00 00 00 00 00 0f 00 16 00 00",
     TDataDirection::Out, 22},
};

class Wrappers : public VirtualDriveTest, public ::testing::WithParamInterface<TWrapperCase> {};
} // namespace

TEST_P(Wrappers, SendTheirCommandDescriptorBlock) {
    Load("dvd-r");
    // Static keeps 64 KiB off the stack. It holds the largest transfer in the table, 32768 bytes,
    // and is shared by all rows.
    static uint8_t buffer[65536];
    GetParam().Call(*Dev, buffer);
    auto trace = Trace();
    // Asserted because the lines below index trace[0]. The count also shows that the wrapper sends
    // exactly one command, whether or not the drive accepts it.
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(Hex(trace[0].Cdb), GetParam().Cdb);
    EXPECT_EQ(trace[0].Direction, GetParam().Direction);
    EXPECT_EQ(trace[0].Length, GetParam().Length);
}

// The row's Name becomes the end of the test name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Mmc, Wrappers, ::testing::ValuesIn(WrapperCases),
                         [](const auto &p) { return std::string(p.param.Name); });

using MmcCommands = VirtualDriveTest;

// The read speed comes first and the write speed second. The record keeps the 0 as passed,
// although the CDB carries ff ff for it.
TEST_F(MmcCommands, SetSpeedIsRememberedForLaterJobs) {
    Load("cd-r");
    EXPECT_TRUE(SetSpeed(*Dev, 0, 7056));
    EXPECT_EQ(Dev->WriteSpeed, 7056);
    EXPECT_EQ(Dev->ReadSpeed, 0);
}

TEST_F(MmcCommands, ReadRecordsAThroughputSampleEvenWhenItFails) {
    Load("cd-r"); // blank: nothing to read
    // Puts the next sample in slot 0, which the checks below look at.
    ResetThroughput(*Dev);
    uint8_t buffer[32768];
    EXPECT_FALSE(Read10(*Dev, 0, 16, buffer));
    EXPECT_EQ(Dev->SampleIndex, 1);
    // The bytes asked for are recorded, 16 x 2048, not the bytes that arrived.
    EXPECT_EQ(Dev->SampleBytes[0], 32768);
}

TEST_F(MmcCommands, TrackInformationIsConvertedOnlyWhenTheCommandCompletes) {
    Load("cd-r");
    ASSERT_TRUE(ReadTrackInformation(*Dev, 1));
    EXPECT_EQ(Dev->TrackInfo.TrackStart, 0u);
    EXPECT_EQ(Dev->TrackInfo.NextWritable, 0u);
    EXPECT_GT(Dev->TrackInfo.FreeBlocks, 300000u);
    // The length field does not count its own two bytes, so 0x22 stands for at least 36 bytes of
    // answer.
    EXPECT_GE(Dev->TrackInfo.DataLength, 0x22);

    // These bytes read differently in each byte order. If the failed command below were converted
    // all the same, they would be swapped to 00 01 00 00 and the comparison would fail.
    const uint8_t marker[4] = {0x00, 0x00, 0x01, 0x00};
    std::memcpy(&Dev->TrackInfo.TrackStart, marker, 4);
    // Count is 1, so only the next READ TRACK INFORMATION is answered with the error.
    Rec->InjectFault(
        {op::ReadTrackInformation, -1, 1, StatusCheckCondition, sense::InvalidFieldInCdb});
    EXPECT_FALSE(ReadTrackInformation(*Dev, 1));
    EXPECT_EQ(std::memcmp(&Dev->TrackInfo.TrackStart, marker, 4), 0);
}

TEST_F(MmcCommands, BufferCapacityFillsTheDeviceRecord) {
    vdrive::TOptions options;
    options.BufferBytes = 2u << 20;
    Load("dvd+rw", options);
    ASSERT_TRUE(ReadBufferCapacity(*Dev));
    EXPECT_EQ(Dev->BufferLength, 2u << 20);
    // Nothing has been written yet, so the whole 2 MiB buffer is still free.
    EXPECT_EQ(Dev->BufferFree, 2u << 20);
}

TEST_F(MmcCommands, TimestampCarriesTheTimeAsDigits) {
    Load("dvd-r");
    ASSERT_TRUE(SendTimestamp(*Dev, 1700000000)); // 2023-11-14 22:13:20 UTC
    // The 14 digits follow an 8-byte head, which makes the 22 bytes that the Timestamp row above
    // expects.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(Dev->IOBuffer + 8), 14), "20231114221320");
    // The length field leaves out its own two bytes: 22 - 2 = 20.
    EXPECT_EQ(GetBE16(Dev->IOBuffer), 20);
}
