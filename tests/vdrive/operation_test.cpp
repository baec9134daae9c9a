// Blanking and formatting, speeds and the drive buffer, tray and lock, fault injection,
// the command trace, allocation lengths and commands the recorder does not know.
#include "media_list.h"
#include "raw_cdb_drive.h"
#include "test_dir.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace fs = std::filesystem;
using vtest::TDrive;

namespace {

const std::vector<uint8_t> TestUnitReady{op::TestUnitReady, 0, 0, 0, 0, 0};

// The profile is a parameter because erasing can change it: a dvd-rw-ro disc comes back from a
// blank as 0014h. A failed ASSERT here leaves only this function; the calling test goes on.
void ExpectBlankAfterwards(TDrive &d, uint16_t profile) {
    auto info = d.DiscInfo();
    ASSERT_TRUE(info.Good());
    // Bits 3-2 are the state of the last session and bits 1-0 that of the disc; both must be 0.
    EXPECT_EQ(info.Data[2] & 0x0F, 0) << "blank";
    EXPECT_EQ(info.Data[4], 1);
    // Eight bytes are the feature header alone, which already holds the current profile in bytes
    // 6-7.
    auto config = d.In({op::GetConfiguration, 0x02, 0, 0, 0, 0, 0, 0, 8, 0}, 8);
    EXPECT_EQ(GetBE16(&config.Data[6]), profile);
}

TEST(Blank, LeavesTheUnitNotReadyWithProgressThenABlankDisc) {
    TDrive d("cd-rw", MakeTestDir() / "disc.img");
    // Something has to be recorded first, or the disc would report blank whether or not the
    // command did its work.
    ASSERT_TRUE(d.Write(0, 500).Good());
    ASSERT_TRUE(d.SyncCache().Good());
    auto o = TDrive::QuickOptions();
    o.NotReadyMs = 60000; // long enough to look at, cut short below
    // Before the BLANK, so that the not-ready time is still running while the checks below look at
    // it.
    d.Recorder->Reconfigure(o);
    ASSERT_TRUE(d.None({op::Blank, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Good()); // minimal, Immed

    auto tur = d.None(TestUnitReady);
    EXPECT_SENSE(tur, sense::OperationInProgress);
    ASSERT_EQ(tur.SenseBytes.size(), 18u);
    // Byte 15 of fixed-format sense: its top bit says that the progress value in bytes 16-17
    // counts.
    EXPECT_EQ(tur.SenseBytes[15], 0x80) << "progress indication valid";
    EXPECT_SENSE(d.DiscInfo(), sense::OperationInProgress);
    EXPECT_TRUE(d.In({op::Inquiry, 0, 0, 0, 36, 0}, 36).Good()) << "INQUIRY still answers";
    // REQUEST SENSE itself succeeds and carries the busy state as data: the key in byte 2, the
    // additional code and qualifier in bytes 12 and 13.
    auto request = d.In({op::RequestSense, 0, 0, 0, 18, 0}, 18);
    ASSERT_TRUE(request.Good());
    EXPECT_EQ(request.Data[2], sense::OperationInProgress.Key);
    EXPECT_EQ(request.Data[12], sense::OperationInProgress.Asc);
    EXPECT_EQ(request.Data[13], sense::OperationInProgress.Ascq);

    // Only the not-ready time changes, from 60000 to 20 ms; otherwise WaitReady would sit out the
    // full minute.
    o.NotReadyMs = 20;
    d.Recorder->Reconfigure(o);
    d.None({op::Blank, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); // refused while busy: 2/04/07
    d.WaitReady();
    // Byte 1 is the Immed bit (10h) plus the blanking type in the low bits: 0 is a full blank, 1
    // the minimal one used above.
    ASSERT_TRUE(d.None({op::Blank, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Good()); // full blank
    EXPECT_TRUE(d.WaitReady().Good());
    ExpectBlankAfterwards(d, 0x000A);
    // The disc file is emptied, not removed: file_size throws for a file that does not exist.
    EXPECT_EQ(fs::file_size(d.File), 0u);
    EXPECT_TRUE(d.Write(0, 16).Good());
}

TEST(Blank, OnlyRewritableCdAndDvdMinusRwBlank) {
    // cd-r cannot be erased at all; dvd+rw and bd-re can be rewritten, but are formatted and not
    // blanked.
    for (const char *medium : {"cd-r", "dvd+rw", "bd-re"}) {
        TDrive d(medium, MakeTestDir() / (std::string(medium) + ".img"));
        EXPECT_SENSE(d.None({op::Blank, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                     sense::IncompatibleMedium)
            << medium;
    }
    TDrive d("dvd-rw-ro", MakeTestDir() / "ro.img");
    // This medium does blank, so here the blanking type, 2, is at fault and the sense names the
    // CDB, not the medium.
    EXPECT_SENSE(d.None({op::Blank, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), sense::InvalidFieldInCdb);
    ASSERT_TRUE(d.None({op::Blank, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Good());
    d.WaitReady();
    ExpectBlankAfterwards(d, 0x0014); // blanking ends restricted overwrite
}

struct TFormatCase {
    const char *Medium;
    std::vector<uint8_t> List;
    // Differs from the profile before only for dvd-rw, which the format takes from sequential
    // recording (0014h) to restricted overwrite (0013h).
    uint16_t ProfileAfter;
};

class Format : public ::testing::TestWithParam<TFormatCase> {};

// The parameter lists are those the erase job sends (DVD+RW, BD-RE, DVD-RAM) and a quick
// format of a sequential DVD-RW.
TEST_P(Format, RunsNotReadyThenLeavesABlankFormattedDisc) {
    TDrive d(GetParam().Medium, MakeTestDir() / "disc.img");
    // The write is the left operand, so it is sent to every medium; only its result is waived for
    // dvd-rw.
    ASSERT_TRUE(d.Write(0, 16).Good() || std::string(GetParam().Medium) == "dvd-rw");
    // 11h is the bit that announces a parameter list (10h) plus format code 1.
    ASSERT_TRUE(d.Out({op::FormatUnit, 0x11, 0, 0, 0, 0}, GetParam().List).Good());
    auto tur = d.None(TestUnitReady);
    // The format may be over before this poll, so a ready unit is accepted; one that is not ready
    // must give this reason.
    if (!tur.Good()) {
        EXPECT_SENSE(tur, sense::FormatInProgress);
    }
    EXPECT_TRUE(d.WaitReady().Good());
    ExpectBlankAfterwards(d, GetParam().ProfileAfter);
    // Address 64 is refused on a blank sequential disc, so success shows that the dvd-rw really
    // left that mode.
    EXPECT_TRUE(d.Write(64, 16).Good()) << "writable anywhere";
}

// A list is a 4-byte header and one 8-byte descriptor: four bytes of block count, the format type
// shifted left by 2, and three bytes of parameter. For dvd+rw 00230540h is 2295104 blocks and 98h
// >> 2 is type 26h; for bd-re C0h gives 30h, for dvd-rw 54h gives 15h.
INSTANTIATE_TEST_SUITE_P(
    Media, Format,
    ::testing::Values(
        TFormatCase{"dvd+rw", {0, 0x82, 0, 8, 0, 0x23, 0x05, 0x40, 0x98, 0, 0, 0}, 0x001A},
        TFormatCase{"bd-re", {0, 0x82, 0, 8, 0, 0, 0x02, 0x80, 0xC0, 0, 0x10, 0}, 0x0043},
        TFormatCase{"dvd-ram", {0, 0x82, 0, 8, 0, 0x22, 0x21, 0x20, 0, 0, 0x08, 0}, 0x0012},
        TFormatCase{"dvd-rw", {0, 0x82, 0, 8, 0, 0, 0, 0, 0x54, 0, 0, 0x10}, 0x0013}),
    [](const auto &p) { return MediumTestName(p.param.Medium); });

TEST(Format, RefusesMediaAndTypesThatDoNotFormat) {
    const std::vector<uint8_t> plusRw{0, 0x82, 0, 8, 0, 0x23, 0x05, 0x40, 0x98, 0, 0, 0};
    TDrive cd("cd-r", MakeTestDir() / "cd.img");
    EXPECT_SENSE(cd.Out({op::FormatUnit, 0x11, 0, 0, 0, 0}, plusRw),
                 sense::CannotFormatIncompatibleMedium);
    TDrive bd("bd-re", MakeTestDir() / "bd.img");
    // bd-re can be formatted, but type 26h is not one it takes, so the list is refused and not the
    // medium.
    EXPECT_SENSE(bd.Out({op::FormatUnit, 0x11, 0, 0, 0, 0}, plusRw),
                 sense::InvalidFieldInParameterList);
    // The header announces 8 bytes of descriptor and none follow.
    EXPECT_SENSE(bd.Out({op::FormatUnit, 0x11, 0, 0, 0, 0}, {0, 0x82, 0, 8}),
                 sense::ParameterListLengthError);
    EXPECT_TRUE(bd.None(TestUnitReady).Good()) << "nothing started";
}

// READ FORMAT CAPACITIES: the disc's capacity, formatted or not, then one descriptor per
// format FORMAT UNIT takes on it; each, sent back as a format list, formats the disc.
TEST(Format, CapacitiesListEveryFormatTheDiscTakes) {
    struct {
        const char *Medium;
        uint8_t DescriptorType; // 2: formatted, 3: not a formattable disc
        std::vector<uint8_t> Types;
    } cases[] = {
        {"dvd+rw", 2, {0x26}},
        {"bd-re", 2, {0x00, 0x30, 0x31}},
        {"dvd-ram", 2, {0x00, 0x01}},
        {"dvd-rw", 2, {0x00, 0x10, 0x15}},
        {"bd-r", 2, {0x00, 0x32}},
        {"cd-r", 3, {}},
        {"dvd-r", 3, {}},
    };
    for (const auto &c : cases) {
        TDrive d(c.Medium, MakeTestDir() / "disc.img");
        // Read before any format runs. Twenty-eight bytes just reach the track size in bytes
        // 24-27.
        auto track = d.In({op::ReadTrackInformation, 1, 0, 0, 0, 1, 0, 0, 28, 0}, 28);
        auto cut = d.In({op::ReadFormatCapacities, 0, 0, 0, 0, 0, 0, 0, 6, 0}, 256);
        ASSERT_TRUE(cut.Good());
        EXPECT_EQ(cut.Data.size(), 6u);
        // The list has one 8-byte descriptor for the disc itself and one per format: 8 * (1 + 3) =
        // 32 for bd-re, reported in full although only 6 bytes are returned.
        EXPECT_EQ(cut.Data[3], 8 * (1 + c.Types.size())) << "the full list length";
        auto r = d.In({op::ReadFormatCapacities, 0, 0, 0, 0, 0, 0, 0x01, 0, 0}, 256);
        ASSERT_TRUE(r.Good()) << c.Medium;
        // Four bytes of header, 8 for the disc's own descriptor and 8 per format: 36 for bd-re, 12
        // for cd-r.
        ASSERT_EQ(r.Data.size(), 12 + 8 * c.Types.size()) << c.Medium;
        EXPECT_EQ(r.Data[3], 8 * (1 + c.Types.size())) << c.Medium;
        EXPECT_EQ(r.Data[8] & 3, c.DescriptorType) << c.Medium;
        EXPECT_EQ(GetBE24(&r.Data[9]), 2048u) << c.Medium;
        // Only a formatted disc's capacity is held against the track size; for type 3 the value is
        // left open.
        if (c.DescriptorType == 2) {
            EXPECT_EQ(GetBE32(&r.Data[4]), GetBE32(&track.Data[24])) << c.Medium;
        }
        for (size_t i = 0; i < c.Types.size(); ++i) {
            const uint8_t *f = &r.Data[12 + 8 * i];
            EXPECT_EQ(f[4] >> 2, c.Types[i]) << c.Medium;
            // The header of a format list: the Immed bit (02h) and a length of 8. The drive's own
            // descriptor follows byte for byte.
            std::vector<uint8_t> list{0, 0x02, 0, 8};
            list.insert(list.end(), f, f + 8);
            ASSERT_TRUE(d.Out({op::FormatUnit, 0x11, 0, 0, 0, 0}, list).Good())
                << c.Medium << " type " << int(c.Types[i]);
            // The unit refuses commands while it formats, so the next type can only be sent once
            // it is ready.
            ASSERT_TRUE(d.WaitReady().Good());
        }
    }
}

TEST(Speed, RequestsSnapToTheStepsOfTheCapabilitiesPage) {
    TDrive d("cd-r", MakeTestDir() / "disc.img");
    // Bytes 28-29 of the page hold the current write speed; the 8 skips the mode header.
    auto current = [&] { return GetBE16(&d.ModeSense(0x2A, 128).Data[8 + 28]); };
    EXPECT_EQ(current(), 8467);
    // Bytes 4-5 carry the write speed: 1388h is 5000 kB/s. It lies between the steps 4234 and 8467
    // and falls to the lower one.
    ASSERT_TRUE(
        d.None({op::SetCdSpeed, 0x01, 0xFF, 0xFF, 0x13, 0x88, 0, 0, 0, 0, 0, 0}).Good()); // 5000
    EXPECT_EQ(current(), 4234);
    // The top two bits of the page byte choose the values: 80h | 2Ah asks for the defaults, which
    // stay at the maximum while the current speed is 4234.
    auto defaults = d.ModeSense(0xAA, 128); // page 2Ah, default values
    EXPECT_EQ(GetBE16(&defaults.Data[8 + 20]), 8467);
    // 0010h is 16 kB/s. The request is raised to the slowest step and not refused.
    d.None(
        {op::SetCdSpeed, 0x01, 0xFF, 0xFF, 0x00, 0x10, 0, 0, 0, 0, 0, 0}); // below the slowest step
    EXPECT_EQ(current(), 706);
    // FFFFh asks for the maximum, which also undoes the earlier choices.
    d.None({op::SetCdSpeed, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(current(), 8467);
}

TEST(Speed, SetStreamingChoosesTheWriteSpeedOfDvd) {
    auto o = TDrive::QuickOptions();
    o.MaxWriteSpeedKBs = 11080;
    TDrive d("dvd-r", MakeTestDir() / "disc.img", o);
    auto page = d.ModeSense(0x2A, 128);
    EXPECT_EQ(GetBE16(&page.Data[8 + 18]), 11080) << "the configured maximum";
    EXPECT_EQ(GetBE16(&page.Data[8 + 30]), 4) << "2x, 4x, 6x, 8x";
    // Builds the 28-byte descriptor: last address in bytes 8-11, then read size, read time, write
    // size and write time. The times are 1000 ms, so the sizes read directly as kB/s.
    auto streaming = [&](uint32_t writeKB) {
        std::vector<uint8_t> p(28, 0);
        PutBE32(&p[8], 2295103);
        PutBE32(&p[12], 22160);
        PutBE32(&p[16], 1000);
        PutBE32(&p[20], writeKB);
        PutBE32(&p[24], 1000);
        return d.Out({op::SetStreaming, 0, 0, 0, 0, 0, 0, 0, 0, 0, 28, 0}, p);
    };
    // 6000 falls to 4x (5540) and not up to 6x (8310).
    ASSERT_TRUE(streaming(6000).Good());
    EXPECT_EQ(GetBE16(&d.ModeSense(0x2A, 128).Data[8 + 20]), 5540);
    // Above the configured maximum the speed stops at that maximum, though 22160 is the most a
    // dvd-r drive has by default.
    ASSERT_TRUE(streaming(30000).Good());
    EXPECT_EQ(GetBE16(&d.ModeSense(0x2A, 128).Data[8 + 20]), 11080);
    // The CDB announces 28 bytes and only 20 are sent.
    EXPECT_SENSE(
        d.Out({op::SetStreaming, 0, 0, 0, 0, 0, 0, 0, 0, 0, 28, 0}, std::vector<uint8_t>(20)),
        sense::ParameterListLengthError);
}

TEST(Buffer, WritesFillItAndTheEmulatedSpeedDrainsIt) {
    auto o = TDrive::QuickOptions();
    o.Throttle = true;
    o.BufferBytes = 2 << 20;
    TDrive d("dvd+rw", MakeTestDir() / "disc.img", o);
    auto capacity = [&] {
        auto r = d.In({op::ReadBufferCapacity, 0, 0, 0, 0, 0, 0, 0, 12, 0}, 12);
        // The length leaves out its own 2 bytes. Bytes 4-7 are the size of the buffer, bytes 8-11
        // the part still free.
        EXPECT_EQ(GetBE16(&r.Data[0]), 10);
        EXPECT_EQ(GetBE32(&r.Data[4]), o.BufferBytes);
        return GetBE32(&r.Data[8]);
    };
    EXPECT_EQ(capacity(), o.BufferBytes) << "empty";
    ASSERT_TRUE(
        d.None({op::SetCdSpeed, 0x01, 0xFF, 0xFF, 0x0C, 0xFC, 0, 0, 0, 0, 0, 0}).Good()); // 2.4x
    // 128 KiB into a buffer of 2 MiB: it fits, so the write need not wait for room.
    ASSERT_TRUE(d.Write(0, 64).Good());
    uint32_t free = capacity();
    EXPECT_LT(free, o.BufferBytes);
    // A range and not one value, because some of the data may have drained before the question:
    // free space lies between 1966080 and just under 2097152.
    EXPECT_GE(free, o.BufferBytes - 64 * 2048);
    ASSERT_TRUE(d.SyncCache().Good()) << "returns once the buffer is written out";
    EXPECT_EQ(capacity(), o.BufferBytes);

    // Back to the top speed, which is not held here because ThrottleTopSpeed is not set.
    d.None({op::SetCdSpeed, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(d.Write(64, 64).Good());
    EXPECT_EQ(capacity(), o.BufferBytes) << "at the maximum nothing waits in the buffer";
}

// The recorder's own account of a throttled burn, which the benchmark holds the engine's
// figures against: a write that keeps the buffer topped up is no underrun, one that comes
// after the buffer ran dry is. With ThrottleTopSpeed the top speed is held too.
TEST(Buffer, CountsTheWritesThatFoundItEmpty) {
    auto o = TDrive::QuickOptions();
    o.Throttle = true;
    // Needed because the only speed is also the top one, which Throttle alone does not hold.
    o.ThrottleTopSpeed = true;
    o.MaxWriteSpeedKBs = 706; // 4x, the only speed: 256 KiB drain in about 0.37 s
    o.BufferBytes = 256 << 10;
    TDrive d("cd-r", MakeTestDir() / "disc.img", o);
    auto empty = [&] {
        auto r = d.In({op::ReadBufferCapacity, 0, 0, 0, 0, 0, 0, 0, 12, 0}, 12);
        return GetBE32(&r.Data[8]) == o.BufferBytes;
    };
    // 144 sectors are 288 KiB, 32 more than the buffer holds, so the command ends with the buffer
    // about full.
    ASSERT_TRUE(d.Write(0, 144).Good()); // more than the buffer: returns once it has room
    ASSERT_TRUE(d.Write(144, 16).Good());
    vdrive::TWriteStats topped = d.Recorder->WriteStats();
    // The first write also met an empty buffer, but there was no burn yet to run dry, so it does
    // not count.
    EXPECT_EQ(topped.Underruns, 0u);
    EXPECT_GE(topped.MinFillPercent, 50) << "the second write found the buffer about full";
    // Asks the drive until the buffer is empty; a fixed sleep would depend on how fast the host
    // runs.
    while (!empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(d.Write(160, 16).Good());
    vdrive::TWriteStats dry = d.Recorder->WriteStats();
    // The only write of the three that came after the buffer had drained.
    EXPECT_EQ(dry.Underruns, 1u);
    EXPECT_EQ(dry.MinFillPercent, 0);
    // 144 + 16 + 16 sectors.
    EXPECT_EQ(dry.Bytes, 176u * 2048);
    EXPECT_GT(dry.Seconds, 0.0);
}

// GET PERFORMANCE: the write speed descriptors (type 03h) are the steps of page 2Ah, fastest
// first, as many as the host asks for; the nominal performance (type 00h) is the fastest
// write or read over the whole disc.
TEST(Speed, GetPerformanceReportsTheStepsOfTheCapabilitiesPage) {
    TDrive d("dvd-r", MakeTestDir() / "disc.img");
    auto page = d.ModeSense(0x2A, 255);
    ASSERT_TRUE(page.Good());
    // Points into the reply, so page has to outlive every use of caps below.
    const uint8_t *caps = &page.Data[8];
    uint16_t steps = GetBE16(caps + 30);
    ASSERT_GT(steps, 1);
    // Byte 9 is the most descriptors the host takes, byte 10 the type of data. The buffer has room
    // for all 16.
    auto speeds = d.In({op::GetPerformance, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0x03, 0}, 8 + 16 * 16);
    ASSERT_TRUE(speeds.Good());
    ASSERT_EQ(speeds.Data.size(), 8u + 16 * steps);
    // The length leaves out its own 4 bytes: with four steps the reply is 72 bytes and the field
    // says 68.
    EXPECT_EQ(GetBE32(speeds.Data.data()), 4u + 16 * steps);
    auto track = d.TrackInfo(1, 1);
    for (uint16_t i = 0; i < steps; ++i) {
        // Each descriptor has the end address at 4, the read speed at 8 and the write speed at 12.
        const uint8_t *w = &speeds.Data[8 + 16 * i];
        EXPECT_EQ(GetBE32(w + 12), GetBE16(caps + 32 + 4 * i + 2)) << i;
        EXPECT_EQ(GetBE32(w + 4), GetBE32(&track.Data[24]) - 1) << "end LBA";
        EXPECT_GT(GetBE32(w + 8), 0u) << "read speed";
    }
    auto one = d.In({op::GetPerformance, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x03, 0}, 8 + 16 * 16);
    EXPECT_EQ(one.Data.size(), 8u + 16) << "one descriptor asked for";

    // 04h in byte 1 asks for write performance; without it the answer is about reading.
    auto write = d.In({op::GetPerformance, 0x04, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, 24);
    ASSERT_TRUE(write.Good());
    ASSERT_EQ(write.Data.size(), 24u);
    EXPECT_EQ(write.Data[4] & 0x02, 0x02) << "write performance";
    EXPECT_EQ(GetBE32(&write.Data[8 + 4]), GetBE16(caps + 32 + 2)) << "the fastest step";
    // Offsets 4 and 12 are the speeds at the start and at the end of the range. Both are the
    // fastest step: the speed is the same across the disc.
    EXPECT_EQ(GetBE32(&write.Data[8 + 12]), GetBE16(caps + 32 + 2));
    EXPECT_SENSE(d.In({op::GetPerformance, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x7F, 0}, 24),
                 sense::InvalidFieldInCdb);
    // SEND OPC INFORMATION: a drive calibrates its laser; nothing to refuse.
    EXPECT_TRUE(d.None({op::SendOpcInformation, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}).Good());
}

// GET EVENT STATUS NOTIFICATION, polled, media class: a disc present in a closed tray, no
// disc with the tray open; a class the recorder has no events of comes back as "no event
// available"; the asynchronous form is refused.
TEST(Tray, MediaEventsFollowTheTray) {
    auto o = TDrive::QuickOptions();
    // The tray opens without delay, so the poll straight after the eject already finds it open.
    o.TrayOpenMs = 0;
    TDrive d("dvd+rw", MakeTestDir() / "disc.img", o);
    // 01h in byte 1 makes it a poll. Byte 4 is a mask of classes, where bit 4 (10h) is media; the
    // reply names that class by its number, 4.
    const std::vector<uint8_t> media{
        op::GetEventStatusNotification, 0x01, 0, 0, 0x10, 0, 0, 0, 8, 0};
    auto closed = d.In(media, 8);
    ASSERT_TRUE(closed.Good());
    ASSERT_EQ(closed.Data.size(), 8u);
    // The 2 length bytes are not counted: 6 for a reply of 8.
    EXPECT_EQ(GetBE16(closed.Data.data()), 6);
    EXPECT_EQ(closed.Data[2], 0x04) << "media class";
    EXPECT_EQ(closed.Data[3] & 0x10, 0x10) << "media events supported";
    // Bit 1 is a disc present and bit 0 an open tray, so the value goes from 02h to 01h with the
    // eject below.
    EXPECT_EQ(closed.Data[5], 0x02) << "disc present, tray closed";
    // 02h is load/eject without start, which ejects; with the start bit (03h) the same command
    // loads.
    ASSERT_TRUE(d.None({op::StartStopUnit, 1, 0, 0, 0x02, 0}).Good());
    auto open = d.In(media, 8);
    ASSERT_TRUE(open.Good());
    EXPECT_EQ(open.Data[5], 0x01) << "tray open";

    auto other = d.In({op::GetEventStatusNotification, 0x01, 0, 0, 0x40, 0, 0, 0, 8, 0}, 8);
    ASSERT_TRUE(other.Good());
    // Only the 4-byte header comes back, with no event after it.
    ASSERT_EQ(other.Data.size(), 4u);
    EXPECT_EQ(other.Data[2] & 0x80, 0x80) << "no event available";
    // The same request without the poll bit is the asynchronous form.
    EXPECT_SENSE(d.In({op::GetEventStatusNotification, 0, 0, 0, 0x10, 0, 0, 0, 8, 0}, 8),
                 sense::InvalidFieldInCdb);
}

TEST(Tray, EjectOpensItUntilLoadAndALockPreventsIt) {
    auto o = TDrive::QuickOptions();
    o.TrayOpenMs = 0;
    TDrive d("dvd+rw", MakeTestDir() / "disc.img", o);
    ASSERT_TRUE(d.None({op::PreventAllowMediumRemoval, 0, 0, 0, 1, 0}).Good());
    // The lock makes the eject fail and changes nothing else: the disc is still in and the unit
    // ready.
    EXPECT_SENSE(d.None({op::StartStopUnit, 1, 0, 0, 0x02, 0}), sense::MediumRemovalPrevented);
    EXPECT_TRUE(d.None(TestUnitReady).Good());
    ASSERT_TRUE(d.None({op::PreventAllowMediumRemoval, 0, 0, 0, 0, 0}).Good());
    ASSERT_TRUE(d.None({op::StartStopUnit, 1, 0, 0, 0x02, 0}).Good());
    EXPECT_SENSE(d.None(TestUnitReady), sense::MediumNotPresentTrayOpen);
    EXPECT_SENSE(d.DiscInfo(), sense::MediumNotPresentTrayOpen);
    // Byte 1 is 0, so this load is not an immediate one: it returns with the disc in, and the next
    // command finds the unit ready.
    ASSERT_TRUE(d.None({op::StartStopUnit, 0, 0, 0, 0x03, 0}).Good());
    EXPECT_TRUE(d.None(TestUnitReady).Good());
    EXPECT_TRUE(d.None({op::RezeroUnit, 0, 0, 0, 0, 0}).Good()) << "REZERO UNIT";
}

TEST(Faults, InjectedAtAnLbaOrACommandForAGivenCount) {
    TDrive d("dvd+rw", MakeTestDir() / "disc.img");
    // Hits a WRITE (10) only if its range covers LBA 40, and only twice.
    vdrive::TFault busy;
    busy.Opcode = op::Write10;
    busy.Lba = 40;
    busy.Count = 2;
    busy.Status = StatusBusy;
    d.Recorder->InjectFault(busy);
    // No address and no count are set: it strikes the next TEST UNIT READY whatever came before,
    // once. The writes in between do not use it up.
    vdrive::TFault medium;
    medium.Opcode = op::TestUnitReady;
    medium.Sense = sense::NotReady;
    d.Recorder->InjectFault(medium);

    EXPECT_TRUE(d.Write(0, 32).Good()) << "LBA 40 is not in 0-31";
    for (int i = 0; i < 2; ++i) {
        // Sectors 32-63 hold LBA 40. Each failed try uses up one of the two, and the third goes
        // through.
        auto r = d.Write(32, 32);
        EXPECT_EQ(r.Status, StatusBusy);
        // BUSY is a status on its own and brings no sense data, unlike CHECK CONDITION.
        EXPECT_TRUE(r.SenseBytes.empty());
    }
    EXPECT_TRUE(d.Write(32, 32).Good());
    EXPECT_SENSE(d.None(TestUnitReady), sense::NotReady);
    EXPECT_TRUE(d.None(TestUnitReady).Good());

    auto trace = d.Recorder->Trace();
    // Four writes and two TEST UNIT READY: refused commands are traced as well, in the order sent.
    // Entries 1 and 2 are the busy writes, entry 4 the injected sense.
    ASSERT_EQ(trace.size(), 6u);
    EXPECT_EQ(trace[1].Cdb[0], op::Write10);
    EXPECT_EQ(trace[1].Status, StatusBusy);
    EXPECT_EQ(trace[1].Direction, TDataDirection::Out);
    // 32 sectors of 2048 bytes.
    EXPECT_EQ(trace[1].Length, 65536u);
    EXPECT_EQ(trace[4].Sense.Asc, sense::NotReady.Asc);
    EXPECT_EQ(trace[5].Status, StatusGood);
}

TEST(Commands, UnknownOnesAndGetConfigurationWhenAbsent) {
    auto o = TDrive::QuickOptions();
    o.HasGetConfiguration = false;
    TDrive d("cd-rw", MakeTestDir() / "disc.img", o);
    // REPORT KEY: a command the recorder does not know.
    EXPECT_SENSE(d.In({0xA4, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0}, 8), sense::InvalidOpcode);
    // The recorder knows this command, but with the option off it must answer as if it did not.
    EXPECT_SENSE(d.In({op::GetConfiguration, 0x02, 0, 0, 0, 0, 0, 0, 114, 0}, 114),
                 sense::InvalidOpcode);
    // Format 4 in byte 2 is the ATIP. The buffer of 30 is larger than the 28 bytes there are.
    auto atip = d.In({op::ReadTocPmaAtip, 0x02, 0x04, 0, 0, 0, 0, 0, 30, 0}, 30);
    ASSERT_TRUE(atip.Good());
    EXPECT_EQ(atip.Data.size(), 28u);
    // Bit 6 tells CD-RW from CD-R, so the cd-r below gives 80h.
    EXPECT_EQ(atip.Data[6] & 0xC0, 0xC0) << "recordable, CD-RW";
    // The latest start of the lead-out, as minute, second and frame: (79 * 60 + 59) * 75 + 74 -
    // 150 = 359849, the capacity of the disc in sectors.
    EXPECT_EQ(std::vector<uint8_t>(atip.Data.begin() + 12, atip.Data.begin() + 15),
              (std::vector<uint8_t>{79, 59, 74}));

    TDrive cdr("cd-r", MakeTestDir() / "cdr.img");
    EXPECT_EQ(cdr.In({op::ReadTocPmaAtip, 0x02, 0x04, 0, 0, 0, 0, 0, 30, 0}, 30).Data[6] & 0xC0,
              0x80);
    TDrive dvd("dvd-r", MakeTestDir() / "dvd.img");
    EXPECT_SENSE(dvd.In({op::ReadTocPmaAtip, 0x02, 0x04, 0, 0, 0, 0, 0, 30, 0}, 30),
                 sense::InvalidFieldInCdb);
    EXPECT_SENSE(dvd.In({op::ReadTocPmaAtip, 0, 0, 0, 0, 0, 0, 0, 30, 0}, 30),
                 sense::InvalidFieldInCdb)
        << "no TOC on a blank disc";
    // C0h | 05h asks for the saved values of a page the recorder has; 0Eh is a page it does not
    // have.
    EXPECT_SENSE(dvd.ModeSense(0xC5), sense::SavingParametersNotSupported);
    EXPECT_SENSE(dvd.ModeSense(0x0E), sense::InvalidFieldInCdb);
}

// A CDB shorter than its command's is refused before the command runs; the full CDB is taken
// (whatever its zeroed fields then make of it).
TEST(Commands, ShortCdbIsAnInvalidField) {
    TDrive d("cd-rw", MakeTestDir() / "disc.img");
    const uint8_t codes[] = {op::TestUnitReady, op::Inquiry,        op::RequestSense,
                             op::Read10,        op::ModeSense10,    op::ReadDiscInformation,
                             op::ReadCapacity,  op::GetPerformance, op::ReadDiscStructure,
                             op::SetCdSpeed,    op::SetStreaming};
    for (uint8_t code : codes) {
        SCOPED_TRACE(OpcodeInfo(code).Name);
        // The length comes from the table of commands, so the test cuts each CDB by exactly one
        // byte, whatever its size.
        const uint8_t length = OpcodeInfo(code).CdbLength;
        std::vector<uint8_t> cdb(length, 0);
        cdb[0] = code;
        std::vector<uint8_t> shorter(cdb.begin(), cdb.end() - 1);
        EXPECT_SENSE(d.None(shorter), sense::InvalidFieldInCdb);
        auto full = d.None(cdb);
        ASSERT_TRUE(full.Delivered);
        // With its fields zeroed a longer command may rightly fail for a field or for the disc.
        // What must not come back is an unknown opcode or, for the 6-byte ones, an invalid field.
        EXPECT_FALSE(full.Status == StatusCheckCondition &&
                     (full.Sense == sense::InvalidOpcode ||
                      (length == 6 && full.Sense == sense::InvalidFieldInCdb)))
            << "the recorder answers it, and a zeroed 6-byte CDB of these is valid";
    }
}

// READ DISC STRUCTURE format 00h: a DVD's physical format (book type, layers, the data area
// from sector 30000h over the capacity); other media and formats are refused.
TEST(Commands, ReadDiscStructureGivesTheDvdPhysicalFormat) {
    struct {
        const char *Medium;
        uint8_t BookType;
        uint8_t Layers; // byte 2 bits 6-5
    } cases[] = {{"dvd+rw", 0x9, 0}, {"dvd-r", 0x2, 0},    {"dvd-rw", 0x3, 0},
                 {"dvd+r", 0xA, 0},  {"dvd+r-dl", 0xE, 1}, {"dvd-ram", 0x1, 0}};
    // The allocation length 0804h is 2052: a 4-byte header and 2048 bytes of structure.
    const std::vector<uint8_t> physical{
        op::ReadDiscStructure, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x04, 0, 0};
    for (const auto &c : cases) {
        TDrive d(c.Medium, MakeTestDir() / "disc.img");
        auto r = d.In(physical, 2052);
        ASSERT_TRUE(r.Good()) << c.Medium;
        ASSERT_EQ(r.Data.size(), 2052u);
        // The length leaves out its own 2 bytes.
        EXPECT_EQ(GetBE16(r.Data.data()), 2050);
        EXPECT_EQ(r.Data[4] >> 4, c.BookType) << c.Medium;
        EXPECT_EQ((r.Data[6] >> 5) & 3, c.Layers) << c.Medium;
        auto track = d.TrackInfo(1, 1);
        EXPECT_EQ(GetBE32(&r.Data[8]), 0x30000u);
        // Bytes 12-15 are the last sector, counted from 30000h: for 2295104 sectors it is 26053Fh,
        // and the difference plus 1 gives the capacity back.
        EXPECT_EQ(GetBE32(&r.Data[12]) - 0x30000 + 1, GetBE32(&track.Data[24])) << c.Medium;
    }
    TDrive dvd("dvd+rw", MakeTestDir() / "disc.img");
    // Byte 7 is the format: 30h is refused on a disc that answers format 00h.
    EXPECT_SENSE(dvd.In({op::ReadDiscStructure, 0, 0, 0, 0, 0, 0, 0x30, 0x08, 0x04, 0, 0}, 2052),
                 sense::InvalidFieldInCdb);
    TDrive cd("cd-r", MakeTestDir() / "cd.img");
    // The very CDB that a DVD answers; on a CD the medium is named as the reason, not the CDB.
    EXPECT_SENSE(cd.In(physical, 2052), sense::IncompatibleMedium);
}

TEST(AllocationLength, CutsTheReplyButNotItsLengthFields) {
    TDrive d("dvd+rw", MakeTestDir() / "disc.img");
    struct {
        std::vector<uint8_t> Cdb;
        size_t Expected;
        // 0 where the full length is not pinned down; then it only has to be more than what was
        // returned.
        uint32_t FullLength; // the reply's own length field
        // 0 stands for the single byte 4 of INQUIRY, which counts the bytes after itself: 91 for a
        // reply of 96.
        size_t LengthBytes;
    } cases[] = {
        {{op::GetConfiguration, 0, 0, 0, 0, 0, 0, 0, 8, 0}, 8, 0, 4},
        {{op::ReadDiscInformation, 0, 0, 0, 0, 0, 0, 0, 4, 0}, 4, 32, 2},
        {{op::ReadTrackInformation, 1, 0, 0, 0, 1, 0, 0, 38, 0}, 38, 46, 2},
        {{op::ModeSense10, 0, 0x2A, 0, 0, 0, 0, 0, 16, 0}, 16, 0, 2},
        {{op::Inquiry, 0, 0, 0, 5, 0}, 5, 91, 0},
    };
    for (const auto &c : cases) {
        // The buffer is larger than every allocation length in the list, so it is the CDB that
        // cuts the reply.
        auto r = d.In(c.Cdb, 255);
        ASSERT_TRUE(r.Good());
        EXPECT_EQ(r.Data.size(), c.Expected) << int(c.Cdb[0]);
        uint32_t length = c.LengthBytes == 4   ? GetBE32(r.Data.data())
                          : c.LengthBytes == 2 ? GetBE16(r.Data.data())
                                               : r.Data[4];
        if (c.FullLength)
            EXPECT_EQ(length, c.FullLength) << int(c.Cdb[0]);
        else
            EXPECT_GT(length + c.LengthBytes, c.Expected) << int(c.Cdb[0]);
    }
}

TEST(Threads, AJobAndTheMainThreadShareOneRecorder) {
    auto o = TDrive::QuickOptions();
    o.Throttle = true;
    TDrive d("dvd-r", MakeTestDir() / "disc.img", o);
    vtest::TDrive &drive = d;
    std::atomic<bool> done{false};
    std::thread job([&] {
        // 64 writes of 32 sectors, each starting where the last one ended, as a sequential disc
        // requires.
        for (uint32_t lba = 0; lba < 64 * 32; lba += 32)
            EXPECT_TRUE(drive.Write(lba, 32).Good());
        // Reached even when a write fails, since EXPECT does not leave the function; the loop
        // below therefore ends.
        done = true;
    });
    // The job may end before the first poll; the main thread asks at least once all the same.
    do {
        EXPECT_TRUE(d.In({op::ReadBufferCapacity, 0, 0, 0, 0, 0, 0, 0, 12, 0}, 12).Good());
        EXPECT_TRUE(d.DiscInfo().Good());
    } while (!done);
    // Joined before the last check, so that no write is still under way.
    job.join();
    // The next writable address is 2048: each write was counted once, with the queries running in
    // between.
    EXPECT_EQ(GetBE32(&d.TrackInfo(1, 1).Data[12]), 64u * 32);
}

} // namespace
