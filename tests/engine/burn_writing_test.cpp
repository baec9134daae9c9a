// What the write job sends before the data and how it sends the data: the preparation in
// its order, WRITE (10) per cache block, READ BUFFER CAPACITY between blocks, and images of
// every awkward size.
#include "burn_fixture.h"
#include "media_list.h"
#include "sense_text.h"

#include <algorithm>

namespace {

using TMatch = std::function<bool(const vdrive::TTraceEntry &)>;

// The empty check comes first so that Cdb[0] is not read from an entry without command bytes.
TMatch Opcode(uint8_t opcode) {
    return [opcode](const vdrive::TTraceEntry &e) { return !e.Cdb.empty() && e.Cdb[0] == opcode; };
}

// The opcode is compared before the predicate runs, so a predicate may index the fields of its own
// command without seeing a shorter command of another kind. The predicate is captured by copy
// because the matcher outlives this call.
TMatch Where(uint8_t opcode, std::function<bool(const std::vector<uint8_t> &)> cdb) {
    return [opcode, cdb](const vdrive::TTraceEntry &e) {
        return !e.Cdb.empty() && e.Cdb[0] == opcode && cdb(e.Cdb);
    };
}

// The index just past the last step when every step is found in this order; 0 when not.
size_t FindInOrder(const std::vector<vdrive::TTraceEntry> &trace,
                   const std::vector<std::pair<const char *, TMatch>> &steps,
                   std::string *missing) {
    // The position is carried from step to step: each search resumes behind the previous match, so
    // other commands may lie in between, but one entry cannot satisfy two steps.
    size_t at = 0;
    for (const auto &[name, match] : steps) {
        while (at < trace.size() && !match(trace[at]))
            ++at;
        if (at == trace.size()) {
            *missing = name;
            // 0 is free to mean failure, because every match moves the position on by at least
            // one.
            return 0;
        }
        ++at;
    }
    return at;
}

// Both flags are checked in both directions: when set, the commands must appear at their place in
// the order; when not, they must not appear in the trace at all.
struct TPreparationCase {
    const char *Medium;
    bool Streaming;
    bool TimestampAndReserve;
};

class Preparation : public BurnTest, public ::testing::WithParamInterface<TPreparationCase> {};

TEST_P(Preparation, PreparesTheDriveInOrderThenWritesBlockByBlock) {
    const TPreparationCase &c = GetParam();
    Load(c.Medium);
    // The read speed 0 is expected to reach the drive as 0xFFFF in bytes 2-3 of SET CD SPEED, and
    // the write speed 2770 unchanged in bytes 4-5.
    ASSERT_TRUE(Burner->SetSpeed(0, 2770));
    // Drops what loading and SetSpeed sent, so that the steps below can only be matched by
    // commands of the burn.
    Rec->ClearTrace();
    const int blocks = 16;
    ASSERT_TRUE(Burn(MakeImage(int64_t(blocks) * 65536))) << Burner->GetErrorText();
    EXPECT_FALSE(WriteFailed) << Burner->GetErrorText();

    // The low six bits of byte 2 hold the page code; the upper two select current, changeable or
    // default values and are masked out.
    auto page05 = [](const std::vector<uint8_t> &cdb) { return (cdb[2] & 0x3F) == 0x05; };
    // The first step wants the Immed bit (byte 1, 0x02) clear, so the drive answers only when its
    // cache is written out. Steps that repeat a command, such as MODE SENSE 05h, need a second
    // entry in the trace, since the search never goes back.
    std::vector<std::pair<const char *, TMatch>> steps = {
        {"SYNCHRONIZE CACHE",
         Where(op::SynchronizeCache, [](auto &cdb) { return (cdb[1] & 0x02) == 0; })},
        {"REZERO UNIT", Opcode(op::RezeroUnit)},
        {"MODE SENSE 05h", Where(op::ModeSense10, page05)},
        {"MODE SELECT", Opcode(op::ModeSelect10)},
        {"READ DISC INFORMATION",
         Where(op::ReadDiscInformation, [](auto &cdb) { return GetBE16(&cdb[7]) == 64; })},
        {"READ BUFFER CAPACITY", Opcode(op::ReadBufferCapacity)},
        {"MODE SENSE 05h again", Where(op::ModeSense10, page05)},
        {"MODE SELECT again", Opcode(op::ModeSelect10)},
        {"SET CD SPEED with the remembered speeds",
         Where(op::SetCdSpeed,
               [](auto &cdb) { return GetBE16(&cdb[2]) == 0xFFFF && GetBE16(&cdb[4]) == 2770; })},
    };
    if (c.Streaming)
        steps.push_back({"SET STREAMING", Opcode(op::SetStreaming)});
    // The earlier READ DISC INFORMATION with its 64-byte length cannot stand in for this one,
    // which has to follow the speed setup.
    steps.push_back({"session count", Opcode(op::ReadDiscInformation)});
    if (c.TimestampAndReserve) {
        steps.push_back(
            {"time stamp", Where(op::SendDvdStructure, [](auto &cdb) { return cdb[7] == 0x0F; })});
        // Bytes 5-8 hold the reservation size in sectors: 16 blocks of 32 make 512.
        steps.push_back({"RESERVE TRACK of the image", Where(op::ReserveTrack, [&](auto &cdb) {
                             return GetBE32(&cdb[5]) == uint32_t(blocks * 32);
                         })});
    }
    steps.push_back({"first WRITE (10)", Opcode(op::Write10)});

    auto trace = Trace();
    std::string missing;
    size_t firstWrite = FindInOrder(trace, steps, &missing);
    ASSERT_NE(firstWrite, 0u) << "missing or out of order: " << missing;
    // Turns the index past the first WRITE into the index of the WRITE itself. The ASSERT above
    // has ruled out 0, which would wrap around here.
    --firstWrite;
    size_t sync = 0;
    // Needs no bounds check: the ordered search succeeded, so the trace holds a SYNCHRONIZE CACHE.
    while (Op(trace[sync]) != op::SynchronizeCache)
        ++sync;
    // The ordered search tolerates extra commands, so it would not notice a preparation command
    // sent too early; this loop does.
    for (size_t i = 0; i < sync; ++i) {
        uint8_t opcode = Op(trace[i]);
        EXPECT_TRUE(opcode != op::RezeroUnit && opcode != op::ModeSelect10 &&
                    opcode != op::ReadBufferCapacity && opcode != op::SetCdSpeed)
            << "the job starts with SYNCHRONIZE CACHE, not with " << int(opcode);
    }
    EXPECT_EQ(CountOf(op::SetStreaming) > 0, c.Streaming);
    EXPECT_EQ(CountOf(op::SendDvdStructure) > 0, c.TimestampAndReserve);
    EXPECT_EQ(CountOf(op::ReserveTrack) > 0, c.TimestampAndReserve);

    // One WRITE per block at 32 k; the drive buffer is read after the 3rd block, then after
    // every 6th.
    std::string cadence;
    // Starts at the first WRITE because the preparation sends a READ BUFFER CAPACITY too, which is
    // not part of the rhythm.
    for (size_t i = firstWrite; i < trace.size(); ++i) {
        if (Op(trace[i]) == op::Write10)
            cadence += 'W';
        else if (Op(trace[i]) == op::ReadBufferCapacity)
            cadence += 'R';
    }
    // For 16 blocks the buffer is read after blocks 3, 9 and 15, and block 16 ends the data.
    EXPECT_EQ(cadence, "WWWRWWWWWWRWWWWWWRW");
    std::vector<std::pair<uint32_t, uint16_t>> expected;
    for (uint32_t k = 0; k < blocks; ++k)
        expected.push_back({32 * k, 32});
    EXPECT_EQ(Writes(), expected);
    ExpectDiscHoldsImage(int64_t(blocks) * 65536);
}

INSTANTIATE_TEST_SUITE_P(DiscTypes, Preparation,
                         ::testing::Values(TPreparationCase{"dvd-r", true, true},
                                           TPreparationCase{"cd-r", false, false},
                                           TPreparationCase{"dvd+rw", true, false},
                                           TPreparationCase{"bd-r", true, false}),
                         [](const auto &p) { return MediumTestName(p.param.Medium); });

struct TRefusedPageCase {
    const char *Medium;
    bool TestWrite;
    bool Ends; // page 05h applies to the medium, or the burn is a test write
};

class RefusedWriteParameters : public BurnTest,
                               public ::testing::WithParamInterface<TRefusedPageCase> {};

// A drive that refuses page 05h would write with its own settings: for real instead of a
// test write, or with a write type the disc was not meant for.
TEST_P(RefusedWriteParameters, EndTheJobBeforeTheFirstWriteWhereThePageMatters) {
    const TRefusedPageCase &c = GetParam();
    Load(c.Medium);
    Burner->SetTestWrite(c.TestWrite);
    Rec->InjectFault(RefusedCommand(op::ModeSelect10, sense::InvalidFieldInParameterList));
    const int64_t size = 4 * 65536;
    ASSERT_TRUE(Burn(MakeImage(size)));
    // Reading the text uses up the pending error, so it is fetched once and kept for the checks
    // below.
    std::string text = Burner->GetErrorText();
    EXPECT_EQ(WriteFailed, c.Ends) << text;
    // Where the page does not apply, the refusal is tolerated and the whole image must still
    // arrive.
    if (!c.Ends) {
        ExpectDiscHoldsImage(size);
        return;
    }
    EXPECT_EQ(text, HardwareErrorText(sense::InvalidFieldInParameterList));
    EXPECT_EQ(Burner->GetState(), 0);
    // A full preparation sends MODE SELECT twice, so a count of 1 shows that it went no further.
    EXPECT_EQ(CountOf(op::ModeSelect10), 1) << "the preparation stops at the refusal";
    // The one SYNCHRONIZE CACHE is the command that opens the preparation, before the refused
    // page; a second one, or a CLOSE TRACK SESSION, would mean that the closing sequence ran on a
    // disc without data.
    for (uint8_t opcode : {op::Write10, op::ReserveTrack, op::SendDvdStructure,
                           op::SynchronizeCache, op::CloseTrackSession})
        EXPECT_EQ(CountOf(opcode), opcode == op::SynchronizeCache ? 1 : 0) << int(opcode);
    EXPECT_EQ(DiscStatus(), 0) << "the disc is still blank";
}

INSTANTIATE_TEST_SUITE_P(
    Media, RefusedWriteParameters,
    ::testing::Values(TRefusedPageCase{"cd-r", false, true}, TRefusedPageCase{"dvd-r", false, true},
                      TRefusedPageCase{"dvd-rw", false, true},
                      TRefusedPageCase{"cd-rw", true, true}, TRefusedPageCase{"dvd-r", true, true},
                      TRefusedPageCase{"dvd+rw", false, false},
                      TRefusedPageCase{"dvd+r", false, false},
                      TRefusedPageCase{"bd-re", false, false}),
    [](const ::testing::TestParamInfo<TRefusedPageCase> &p) {
        // The suffix keeps the test names unique: dvd-r is listed both with and without test
        // write.
        return MediumTestName(p.param.Medium) + (p.param.TestWrite ? "_test_write" : "");
    });

// Writes lists the expected WRITE (10) commands in order, each as first sector and sector count.
// The type serves both the plain and the packet tests below.
struct TImageCase {
    const char *Name;
    int64_t Size;
    std::vector<std::pair<uint32_t, uint16_t>> Writes;
};

class ImageSizes : public BurnTest, public ::testing::WithParamInterface<TImageCase> {};

TEST_P(ImageSizes, WritesEverySectorOfTheImageFromSectorZero) {
    const TImageCase &c = GetParam();
    Load("dvd+rw");
    ASSERT_TRUE(Burn(MakeImage(c.Size))) << Burner->GetErrorText();
    EXPECT_FALSE(WriteFailed) << Burner->GetErrorText();
    EXPECT_EQ(DoneSender, Burner.get());
    EXPECT_EQ(DoneDeviceId, 0);
    EXPECT_EQ(Burner->GetState(), 0);
    // Rounds up to whole sectors: 67585 bytes give (67585 + 2047) / 2048 = 34, which matches one
    // WRITE of 32 sectors and one of 2.
    int32_t sectors = int32_t((c.Size + 2047) / 2048);
    EXPECT_EQ(Burner->GetTotalSectors(), sectors);
    EXPECT_EQ(Burner->GetWrittenSectors(), sectors);
    EXPECT_EQ(Writes(), c.Writes);
    EXPECT_GT(CountOf(op::CloseTrackSession), 0);
    ExpectDiscHoldsImage(c.Size);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ImageSizes,
    ::testing::Values(TImageCase{"one_sector", 2048, {{0, 1}}},
                      TImageCase{"part_of_a_sector", 1000, {{0, 1}}},
                      TImageCase{"one_block", 65536, {{0, 32}}},
                      TImageCase{"blocks_and_a_partial_sector", 65536 + 2049, {{0, 32}, {32, 2}}},
                      TImageCase{"last_block_of_4096_bytes",
                                 3 * 65536 + 4096,
                                 {{0, 32}, {32, 32}, {64, 32}, {96, 2}}}),
    [](const ::testing::TestParamInfo<TImageCase> &p) { return std::string(p.param.Name); });

// Restricted overwrite takes whole packets of 16 sectors: the last write is padded with zeros
// (not with what the previous block left in the buffer), and the progress counts the image.
class PacketWrites : public BurnTest, public ::testing::WithParamInterface<TImageCase> {};

// The WRITE lengths and the progress differ on purpose: an image of 17 sectors is sent as one
// WRITE of 32, yet total and written sectors both stay at 17.
TEST_P(PacketWrites, PadTheLastWriteOfARestrictedOverwriteDiscToAWholePacket) {
    const TImageCase &c = GetParam();
    Load("dvd-rw-ro");
    ASSERT_TRUE(Burn(MakeImage(c.Size))) << Burner->GetErrorText();
    EXPECT_FALSE(WriteFailed) << Burner->GetErrorText();
    EXPECT_EQ(Writes(), c.Writes);
    int32_t sectors = int32_t((c.Size + 2047) / 2048);
    EXPECT_EQ(Burner->GetTotalSectors(), sectors);
    EXPECT_EQ(Burner->GetWrittenSectors(), sectors);

    auto disc = DiscBytes();
    EXPECT_TRUE(DiscHoldsImage(disc, c.Size));
    // The end of the last WRITE in bytes. For 67585 bytes of image it is (32 + 16) * 2048 = 98304,
    // which leaves 30719 bytes of padding to check.
    size_t end = size_t(c.Writes.back().first + c.Writes.back().second) * 2048;
    // An ASSERT, since the iterators below would run past a shorter disc.
    ASSERT_GE(disc.size(), end);
    // The range starts at the image's last byte plus one, not at a sector boundary, so the tail of
    // a partly filled sector is checked as well.
    EXPECT_TRUE(std::all_of(disc.begin() + c.Size, disc.begin() + std::ptrdiff_t(end),
                            [](uint8_t b) { return b == 0; }))
        << "the padding is zeros";
}

// The last size ends exactly on a packet: 32768 bytes are 16 sectors, so nothing is padded and the
// zero check runs over an empty range.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PacketWrites,
    ::testing::Values(TImageCase{"part_of_a_sector", 1000, {{0, 16}}},
                      TImageCase{"seventeen_sectors", 17 * 2048, {{0, 32}}},
                      TImageCase{"blocks_and_a_partial_sector", 65536 + 2049, {{0, 32}, {32, 16}}},
                      TImageCase{"blocks_and_half_a_block",
                                 3 * 65536 + 32768,
                                 {{0, 32}, {32, 32}, {64, 32}, {96, 16}}}),
    [](const ::testing::TestParamInfo<TImageCase> &p) { return std::string(p.param.Name); });

} // namespace
