// The verify job against the virtual recorder: the READ (10) commands that reach the drive,
// the sector and file each failure names, and the completion it reports.
#include "burn_fixture.h"
#include "case_name.h"
#include "fs/qrxTree.h"
#include "media_list.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int64_t ImageSize = 3 * 65536 + 5000; // 99 sectors, the last one partly filled
constexpr int32_t ImageSectors = 99;

using TRead = std::pair<uint32_t, uint16_t>; // LBA, blocks

class VerifyTest : public BurnTest {
  protected:
    std::filesystem::path Image;

    // Burns the image, then starts from an empty trace.
    void BurnImage(int64_t size = ImageSize) {
        Image = MakeImage(size);
        ASSERT_TRUE(Burn(Image));
        ASSERT_FALSE(WriteFailed);
        Rec->ClearTrace();
    }

    bool VerifyAgainst(const std::filesystem::path &image) {
        return Burner->VerifyDisc(image.string()) && WaitForVerifyDone();
    }
    bool VerifyFiles() { return Burner->VerifyDisc() && WaitForVerifyDone(); }

    // Every READ (10) that reached the drive, answered or refused.
    std::vector<TRead> Reads() const {
        std::vector<TRead> out;
        for (const auto &e : Trace())
            if (Op(e) == op::Read10)
                out.push_back({GetBE32(&e.Cdb[2]), GetBE16(&e.Cdb[7])});
        return out;
    }

    // Changes one byte of the disc file behind the recorder's back.
    void ChangeDiscByte(int64_t offset) {
        Rec.reset();
        vdrive::Forget(Spec);
        {
            std::fstream disc(DiscPath(), std::ios::in | std::ios::out | std::ios::binary);
            disc.seekg(offset);
            char byte = 0;
            disc.get(byte);
            disc.seekp(offset);
            disc.put(char(byte ^ 0x5A));
            ASSERT_TRUE(disc.good());
        }
        std::string error;
        Rec = vdrive::Attach(Spec, &error, Options);
        ASSERT_TRUE(Rec) << error;
    }

    // The component's imported tree, filled here as a session import would fill it.
    TImportedTree &Tree() { return const_cast<TBurnContext &>(Burner->Context()).Tree; }

    static TFindData Description(const char16_t *name, uint32_t attributes, uint64_t size) {
        TFindData data{};
        data.FileAttributes = attributes;
        data.FileSizeHigh = uint32_t(size >> 32);
        data.FileSizeLow = uint32_t(size);
        std::char_traits<char16_t>::copy(data.FileName, name,
                                         std::char_traits<char16_t>::length(name));
        return data;
    }
    void AddFile(TDirNode *dir, const char16_t *name, uint32_t sector, uint64_t size) {
        ASSERT_TRUE(AddEntry(Tree(), dir, Description(name, FileAttributeNormal, size), sector));
    }

    // Entries 0 to 4 of the file table, of which 0, 2 and 4 have data on the disc: 3, 35 and
    // 1 sectors.
    void ImportFiles() {
        AddFile(Tree().Root, u"a.txt", 20, 5000);
        TDirNode *dir =
            AddDirectory(Tree(), Tree().Root, Description(u"d", FileAttributeDirectory, 0));
        ASSERT_TRUE(dir);
        AddFile(dir, u"b.bin", 40, 70000);
        AddFile(Tree().Root, u"empty", 0, 0);
        AddFile(Tree().Root, u"c.dat", 90, 2048);
    }

    void ExpectFailedAt(uint32_t sector, const std::string &text, int fileId) {
        EXPECT_TRUE(VerifyFailed);
        EXPECT_EQ(VerifyFileId, fileId);
        EXPECT_EQ(Burner->GetErrorText(), text);
        EXPECT_EQ(Burner->GetState(), 0);
        for (const TRead &r : Reads())
            EXPECT_LE(r.first, sector) << "nothing is read past the first bad sector";
    }
};

// Every medium: the whole image is read back and matches; an image longer than what was
// burned fails at the first sector past it, refused by the drive or unlike the image.
class VerifyOnMedium : public VerifyTest, public ::testing::WithParamInterface<TTestMedium> {};

TEST_P(VerifyOnMedium, PassesAfterABurn) {
    Load(GetParam().Name);
    BurnImage();
    ASSERT_TRUE(VerifyAgainst(Image));
    EXPECT_FALSE(VerifyFailed);
    EXPECT_EQ(VerifyFileId, -1);
    EXPECT_EQ(Burner->GetState(), 0);
    EXPECT_EQ(Burner->GetVerifyTotalSectors(), ImageSectors);
    EXPECT_EQ(Burner->GetVerifiedSectors(), ImageSectors);
    EXPECT_EQ(Reads(), (std::vector<TRead>{{0, 32}, {32, 32}, {64, 32}, {96, 3}}));
    // The ring, emptied at the start, holds the reads alone.
    const TSCSIDevice &dev = Burner->Device();
    int64_t bytes = 0;
    for (const auto &b : dev.SampleBytes)
        bytes += b;
    EXPECT_EQ(dev.SampleIndex, 4);
    EXPECT_EQ(bytes, int64_t(ImageSectors) * 2048);
}

TEST_P(VerifyOnMedium, LongerImageFailsAtTheFirstSectorPastTheBurn) {
    Load(GetParam().Name);
    BurnImage(2 * 65536);
    ASSERT_TRUE(VerifyAgainst(MakeImage(4 * 65536, "longer.iso")));
    EXPECT_TRUE(VerifyFailed);
    EXPECT_EQ(VerifyFileId, -1);
    EXPECT_EQ(Burner->GetErrorText().rfind("Sector 64 ", 0), 0u) << Burner->GetErrorText();
    EXPECT_EQ(Burner->GetVerifiedSectors(), 64);
}

INSTANTIATE_TEST_SUITE_P(Media, VerifyOnMedium, ::testing::ValuesIn(WritableMedia),
                         TTestMediumName());

// One byte of the disc changed after the burn, in the image's data or in the zeros that pad
// its last sector.
struct TChangedByte {
    const char *Name;
    int64_t Offset;
    uint32_t Sector;
};

class ChangedDisc : public VerifyTest, public ::testing::WithParamInterface<TChangedByte> {};

TEST_P(ChangedDisc, FailsNamingTheSector) {
    Load("dvd+r");
    BurnImage();
    ChangeDiscByte(GetParam().Offset);
    ASSERT_TRUE(VerifyAgainst(Image));
    uint32_t sector = GetParam().Sector;
    ExpectFailedAt(sector, "Sector " + std::to_string(sector) + " differs from the image.", -1);
    EXPECT_EQ(Burner->GetVerifiedSectors(), int32_t(sector));
}

INSTANTIATE_TEST_SUITE_P(Bytes, ChangedDisc,
                         ::testing::Values(TChangedByte{"First", 0, 0},
                                           TChangedByte{"Middle", 77 * 2048 + 1000, 77},
                                           TChangedByte{"LastData", ImageSize - 1, 98},
                                           TChangedByte{"Padding", ImageSize + 100, 98}),
                         TCaseName());

// A sector the drive cannot read: the block holding it is read again sector by sector up to
// the bad one, and the report names it with the drive's sense.
struct TBadSector {
    const char *Name;
    uint32_t Sector;
    TSenseCode Sense;
    const char *Text;
};

class UnreadableSector : public VerifyTest, public ::testing::WithParamInterface<TBadSector> {};

TEST_P(UnreadableSector, FailsNamingTheSectorAndSense) {
    const TBadSector &c = GetParam();
    Load("dvd+rw");
    BurnImage();
    Rec->InjectFault(ReadFault(c.Sector, c.Sense, Forever));
    ASSERT_TRUE(VerifyAgainst(Image));
    ExpectFailedAt(c.Sector, c.Text, -1);
    EXPECT_EQ(Burner->GetVerifiedSectors(), int32_t(c.Sector));
    uint32_t block = c.Sector / 32 * 32;
    std::vector<TRead> expected;
    for (uint32_t lba = 0; lba <= block; lba += 32)
        expected.push_back({lba, uint16_t(std::min<int32_t>(32, ImageSectors - int32_t(lba)))});
    for (uint32_t lba = block; lba <= c.Sector; ++lba)
        expected.push_back({lba, 1});
    EXPECT_EQ(Reads(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnreadableSector,
    ::testing::Values(
        TBadSector{"MediumError", 40, sense::UnrecoveredReadError,
                   "Sector 40 could not be read: unrecovered read error (sense 03/11/00)."},
        TBadSector{"HardwareErrorAtStart", 0, sense::InternalTargetFailure,
                   "Sector 0 could not be read: internal target failure (sense 04/44/00)."},
        TBadSector{"UnknownCodeInLastSector",
                   98,
                   {0x3, 0x57, 0x7E},
                   "Sector 98 could not be read (sense 03/57/7e)."}),
    TCaseName());

// The passing answers of a drive: the same read is sent again and, once answered, the run
// goes on; a drive that keeps answering so fails at that sector.
struct TPassingAnswer {
    const char *Name;
    uint8_t Status;
    TSenseCode Sense;
    const char *Says; // in the text when the drive keeps answering so
};

class PassingAnswer : public VerifyTest, public ::testing::WithParamInterface<TPassingAnswer> {};

TEST_P(PassingAnswer, IsRetried) {
    Load("dvd+rw");
    BurnImage();
    Rec->InjectFault(ReadFault(32, GetParam().Sense, 3, GetParam().Status));
    ASSERT_TRUE(VerifyAgainst(Image));
    EXPECT_FALSE(VerifyFailed);
    EXPECT_EQ(Burner->GetVerifiedSectors(), ImageSectors);
    EXPECT_EQ(Reads(), (std::vector<TRead>{
                           {0, 32}, {32, 32}, {32, 32}, {32, 32}, {32, 32}, {64, 32}, {96, 3}}));
}

// A drive still becoming ready, or one that reports a unit attention after a disc change,
// is waited for as the burn waits for it: well past five tries.
TEST_P(PassingAnswer, IsWaitedOutWellPastFiveTries) {
    Load("dvd+rw");
    BurnImage();
    const int answers = 60;
    Rec->InjectFault(ReadFault(32, GetParam().Sense, answers, GetParam().Status));
    ASSERT_TRUE(VerifyAgainst(Image));
    EXPECT_FALSE(VerifyFailed) << Burner->GetErrorText();
    EXPECT_EQ(Burner->GetVerifiedSectors(), ImageSectors);
    std::vector<TRead> reads = Reads();
    EXPECT_EQ(std::count(reads.begin(), reads.end(), TRead{32, 32}), answers + 1)
        << "the block is read again whole, not sector by sector";
    EXPECT_EQ(reads.back(), (TRead{96, 3}));
}

TEST_P(PassingAnswer, ThatLastsFails) {
    Load("dvd+rw");
    BurnImage();
    Rec->InjectFault(ReadFault(32, GetParam().Sense, Forever, GetParam().Status));
    ASSERT_TRUE(VerifyAgainst(Image));
    std::string text = Burner->GetErrorText();
    EXPECT_TRUE(VerifyFailed);
    EXPECT_EQ(text.rfind("Sector 32 could not be read", 0), 0u) << text;
    EXPECT_NE(text.find(GetParam().Says), std::string::npos) << text;
    EXPECT_EQ(Burner->GetVerifiedSectors(), 32);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PassingAnswer,
    ::testing::Values(
        TPassingAnswer{"NotReady", StatusCheckCondition, sense::NotReady, "(sense 02/04/00)"},
        TPassingAnswer{"BecomingReady", StatusCheckCondition, sense::BecomingReady,
                       "(sense 02/04/01)"},
        TPassingAnswer{"MediumChanged", StatusCheckCondition, sense::MediumMayHaveChanged,
                       "(sense 06/28/00)"},
        TPassingAnswer{"Reset", StatusCheckCondition, sense::PowerOnReset, "(sense 06/29/00)"},
        TPassingAnswer{"Busy", StatusBusy, {}, "the drive stayed busy"}),
    TCaseName());

TEST_F(VerifyTest, DriveThatVanishesEndsTheRun) {
    Load("dvd+rw");
    BurnImage();
    vdrive::TFault gone = ReadFault(40, {}, Forever);
    gone.Unreachable = true;
    Rec->InjectFault(gone);
    ASSERT_TRUE(VerifyAgainst(Image));
    EXPECT_TRUE(VerifyFailed);
    EXPECT_EQ(Burner->GetErrorText(), "The drive could not be reached");
    EXPECT_EQ(Reads(), (std::vector<TRead>{{0, 32}})) << "no retry, no sector-by-sector read";
    EXPECT_EQ(Burner->GetState(), 0);
}

// The drive stays not ready at sector 64 until the test clears it; the job's real waits
// between its tries leave the test time to act while the job is held there.
class HeldVerify : public VerifyTest {
  protected:
    void HoldReadsAt(uint32_t lba) {
        Rec->InjectFault(ReadFault(lba, sense::NotReady, Forever));
        SetJobTimeScale(1.0);
    }
    bool ReachedHold(uint32_t lba) {
        return PollUntil([&] {
            for (const TRead &r : Reads())
                if (r.first == lba)
                    return true;
            return false;
        });
    }
};

TEST_F(HeldVerify, AbortEndsTheRunFailed) {
    Load("dvd+rw");
    BurnImage();
    HoldReadsAt(64);
    ASSERT_TRUE(Burner->VerifyDisc(Image.string()));
    ASSERT_TRUE(ReachedHold(64));
    EXPECT_TRUE(Burner->Context().JobActive);
    Burner->Abort();
    EXPECT_EQ(Burner->GetState(), 7);
    ASSERT_TRUE(WaitForVerifyDone());
    Rec->ClearFaults();
    ExpectFailedAt(64, "Aborted by user", -1);
    EXPECT_FALSE(Burner->Context().JobActive);
    EXPECT_EQ(Burner->GetVerifiedSectors(), 64);
}

// The image shrinks while the job is held at sector 512; the job reads the image no more
// than a few MiB ahead of the disc, so a later piece comes up short.
TEST_F(HeldVerify, ImageThatCannotBeReadToItsEnd) {
    Load("dvd+rw");
    const int64_t size = 8 << 20;
    BurnImage(size);
    HoldReadsAt(512);
    ASSERT_TRUE(Burner->VerifyDisc(Image.string()));
    ASSERT_TRUE(ReachedHold(512));
    std::filesystem::resize_file(Image, 1 << 20);
    Rec->ClearFaults();
    ASSERT_TRUE(WaitForVerifyDone());
    EXPECT_TRUE(VerifyFailed);
    EXPECT_EQ(VerifyFileId, -1);
    EXPECT_EQ(Burner->GetErrorText(), "Error reading image file");
    EXPECT_LT(Burner->GetVerifiedSectors(), int32_t(size / 2048));
}

TEST_F(VerifyTest, PendingAbortIsClearedAtStart) {
    Load("dvd+rw");
    BurnImage();
    Burner->Abort();
    ASSERT_TRUE(VerifyAgainst(Image));
    EXPECT_FALSE(VerifyFailed);
    EXPECT_EQ(Burner->GetVerifiedSectors(), ImageSectors);
    EXPECT_NE(Burner->GetErrorText(), "Aborted by user");
}

// Once the caller has given the command (a Ctrl-C handler is in place), an abort before the
// start is this run's.
TEST_F(VerifyTest, AbortAfterTheCommandWasGivenStopsTheRun) {
    Load("dvd+rw");
    BurnImage();
    Burner->BeginJobCommand();
    Burner->Abort();
    ASSERT_TRUE(VerifyAgainst(Image));
    EXPECT_TRUE(VerifyFailed);
    EXPECT_EQ(Burner->GetErrorText(), "Aborted by user");
    EXPECT_EQ(Burner->GetVerifiedSectors(), 0);
    EXPECT_TRUE(Reads().empty());
}

TEST_F(VerifyTest, ImageThatCannotBeOpenedStartsNoJob) {
    Load("dvd+rw");
    EXPECT_FALSE(Burner->VerifyDisc((Dir / "missing.iso").string()));
    EXPECT_EQ(Burner->GetErrorText(), "Error opening file");
    EXPECT_FALSE(Burner->Context().Threads.Joinable());
    EXPECT_EQ(Burner->GetState(), 0);
    EXPECT_TRUE(Reads().empty());
}

// Without an image: the sectors of the imported files, in file table order.
TEST_F(VerifyTest, FilesModeReadsExactlyTheFilesSectors) {
    Load("dvd+r");
    BurnImage();
    ImportFiles();
    ASSERT_TRUE(VerifyFiles());
    EXPECT_FALSE(VerifyFailed);
    EXPECT_EQ(VerifyFileId, -1);
    EXPECT_EQ(Reads(), (std::vector<TRead>{{20, 3}, {40, 32}, {72, 3}, {90, 1}}));
    EXPECT_EQ(Burner->GetVerifyTotalSectors(), 39);
    EXPECT_EQ(Burner->GetVerifiedSectors(), 39);
    EXPECT_EQ(Burner->GetState(), 0);
}

TEST_F(VerifyTest, FilesModeWithNoFilesCompletesAtOnce) {
    Load("dvd+r");
    ASSERT_TRUE(VerifyFiles());
    EXPECT_FALSE(VerifyFailed);
    EXPECT_EQ(VerifyFileId, -1);
    EXPECT_EQ(Burner->GetVerifyTotalSectors(), 0);
    EXPECT_TRUE(Reads().empty());
}

// The first file that cannot be read ends the run with its index in the file table.
struct TBadFile {
    const char *Name;
    uint32_t Sector;
    int FileId;
    bool PastTheDisc; // a file added beyond what was burned, instead of a fault
    const char *Text;
};

class UnreadableFile : public VerifyTest, public ::testing::WithParamInterface<TBadFile> {};

TEST_P(UnreadableFile, IsNamedByItsIndex) {
    const TBadFile &c = GetParam();
    Load("dvd+r");
    BurnImage();
    ImportFiles();
    if (c.PastTheDisc)
        AddFile(Tree().Root, u"far.bin", c.Sector, 4096);
    else
        Rec->InjectFault(ReadFault(c.Sector, sense::UnrecoveredReadError, Forever));
    ASSERT_TRUE(VerifyFiles());
    ExpectFailedAt(c.Sector, c.Text, c.FileId);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableFile,
    ::testing::Values(
        TBadFile{"First", 21, 0, false,
                 "Sector 21 could not be read: unrecovered read error (sense 03/11/00)."},
        TBadFile{"InADirectory", 73, 2, false,
                 "Sector 73 could not be read: unrecovered read error (sense 03/11/00)."},
        TBadFile{"Last", 90, 4, false,
                 "Sector 90 could not be read: unrecovered read error (sense 03/11/00)."},
        TBadFile{"PastTheDisc", 300, 5, true,
                 "Sector 300 could not be read: logical block address out of range "
                 "(sense 05/21/00)."}),
    TCaseName());

} // namespace
