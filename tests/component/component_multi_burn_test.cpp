// One image burned to several virtual recorders at once: the image is read once into one
// ring that every drive's burn takes from at its own pace, and each drive ends on its own.
#include "burn_fixture.h"
#include "component/multi_burn.h"
#include "wire/sense.h"

#include <array>

namespace {

// The size is 5,245,880 bytes: 2,561 full sectors of 2048 bytes and 952 bytes of one more. That is
// over twice the 2 MiB ring, so blocks have to leave the ring before the image can be read to its
// end.
constexpr int64_t ImageBytes = 5 * 1048576 + 3000; // past the ring, a last sector in part

class MultiBurn : public ::testing::Test {
  protected:
    // Held through a unique_ptr so that its address stays put while Drives grows: the OnWriteDone
    // callback keeps a raw pointer to it, and tests keep references returned by Add.
    struct TDrive {
        std::string Spec;
        std::filesystem::path Disc;
        std::shared_ptr<vdrive::TRecorder> Rec;
        std::unique_ptr<TZavBurnerPro> Burner;
        std::atomic<int> Done{0};
        bool Failed = false;
    };
    std::filesystem::path Dir;
    int Owner = 0;
    std::vector<std::unique_ptr<TDrive>> Drives;

    void SetUp() override {
        Dir = MakeTestDir("plivanto-multi");
        SetJobTimeScale(0.001);
    }

    // The scan address and the time scale are set through free functions and not held by the
    // fixture, so they are put back here for the tests that follow.
    void TearDown() override {
        for (auto &d : Drives)
            Forget(*d);
        ResetScanVirtualDrive();
        SetJobTimeScale(1.0);
    }

    // The burner goes before the recorder it works with. A second call finds both pointers null,
    // which matters because TearDown visits drives that DiscOf has already forgotten.
    static void Forget(TDrive &d) {
        d.Burner.reset();
        d.Rec.reset();
        vdrive::Forget(d.Spec);
    }

    TDrive &Add(const std::string &medium) {
        auto d = std::make_unique<TDrive>();
        d->Disc = Dir / ("disc" + std::to_string(Drives.size()) + ".img");
        d->Spec = VirtualDriveAddress(medium, d->Disc);
        std::string error;
        vdrive::TOptions options;
        options.Throttle = false;
        options.NotReadyMs = 20;
        d->Rec = vdrive::Attach(d->Spec, &error, options);
        EXPECT_TRUE(d->Rec) << error;
        // The scan address names one drive, so it is set just before this burner scans. The new
        // recorder is then device 0, and the path check below catches a burner that picked up
        // another one.
        SetScanVirtualDrive(d->Spec.c_str());
        d->Burner = std::make_unique<TZavBurnerPro>(&Owner);
        EXPECT_TRUE(d->Burner->ScanDevices());
        EXPECT_TRUE(d->Burner->SelectDevice(0));
        EXPECT_EQ(d->Burner->GetDevicePath(0), d->Spec);
        d->Burner->SetCacheSize(2);
        TDrive *self = d.get();
        d->Burner->OnWriteDone = [self](void *, uint8_t, bool failed) {
            // Failed is stored before the atomic Done goes up, so whoever sees the new count also
            // sees the result that belongs to it.
            self->Failed = failed;
            ++self->Done;
        };
        Drives.push_back(std::move(d));
        return *Drives.back();
    }

    std::vector<TZavBurnerPro *> Burners() const {
        std::vector<TZavBurnerPro *> out;
        for (auto &d : Drives)
            out.push_back(d->Burner.get());
        return out;
    }

    // Pumps every started drive's messages until each has told its end.
    bool WaitForAll(const TMultiBurn &burn) {
        return PollUntil([&] {
            bool all = true;
            for (size_t i = 0; i < Drives.size(); ++i) {
                // Every drive is pumped on each poll, even after one is found unfinished, since a
                // callback arrives only through its own burner's messages. A drive whose start was
                // refused counts as ended, or the wait would run out.
                Drives[i]->Burner->ProcessMessages();
                all = all && (!burn.Started(i) || Drives[i]->Done > 0);
            }
            return all;
        });
    }

    // Must be the last use of a drive in a test: it destroys the burner, so getters have to be
    // read before it. The entry stays in Drives, which keeps the indexes of the others.
    std::vector<uint8_t> DiscOf(TDrive &d) {
        Forget(d);
        return ReadBytes(d.Disc);
    }
};

const std::array<const char *, 5> Mixed = {"cd-r", "dvd+r", "dvd-r", "bd-r", "bd-re"};

class MultiBurnOfMixedMedia : public MultiBurn, public ::testing::WithParamInterface<int> {};

TEST_P(MultiBurnOfMixedMedia, EveryDiscHoldsTheImageReadOnceThroughOneBoundedRing) {
    const int n = GetParam();
    // With 8 drives the list wraps: drives 5, 6 and 7 get cd-r, dvd+r and dvd-r again.
    for (int i = 0; i < n; ++i)
        Add(Mixed[size_t(i) % Mixed.size()]);
    auto image = WriteImage(Dir / "image.iso", ImageBytes);
    TMultiBurn burn(Burners());
    ASSERT_TRUE(burn.BurnISOImage(image.string()));
    ASSERT_TRUE(WaitForAll(burn));

    const TSharedSourceStats stats = burn.Stats();
    EXPECT_EQ(stats.Source.Bytes, ImageBytes) << "the image is read once";
    EXPECT_EQ(stats.CapacityBytes, 2 << 20);
    EXPECT_GT(stats.HighWaterBytes, 0);
    EXPECT_LE(stats.HighWaterBytes, stats.CapacityBytes) << "not N times the cache";
    const std::string digest = Drives[0]->Burner->GetImageSha256();
    EXPECT_EQ(digest.size(), 64u);
    for (auto &d : Drives) {
        SCOPED_TRACE(d->Spec);
        EXPECT_TRUE(burn.Started(size_t(&d - &Drives[0])));
        EXPECT_FALSE(d->Failed) << d->Burner->GetErrorText();
        EXPECT_EQ(d->Burner->GetWrittenSectors(), SectorsOf(ImageBytes));
        EXPECT_EQ(d->Burner->GetImageSha256(), digest);
        EXPECT_LE(d->Burner->Context().BlockLimit, 4) << "a drive keeps a few blocks of its own";
        EXPECT_TRUE(DiscHoldsImage(DiscOf(*d), ImageBytes));
    }
}

INSTANTIATE_TEST_SUITE_P(Drives, MultiBurnOfMixedMedia, ::testing::Values(2, 4, 8));

// Drive 0 meets a medium error midway, drive 1 is aborted while its drive holds it busy, drive
// 2's disc is closed already; drive 3 burns the whole image all the same.
TEST_F(MultiBurn, EachDriveEndsOnItsOwnAndTheOthersFinish) {
    Add("dvd+r").Rec->InjectFault(WriteFault(64, sense::WriteError, Forever));
    Add("dvd-r").Rec->InjectFault(BusyWrites(96));
    TDrive &closed = Add("cd-r");
    Add("bd-r");
    {
        auto first = WriteImage(Dir / "first.iso", 65536);
        closed.Burner->SetFinalizeDisc(true);
        ASSERT_TRUE(closed.Burner->BurnISOImage(first.string()));
        ASSERT_TRUE(PollUntil([&] {
            closed.Burner->ProcessMessages();
            return closed.Done > 0;
        }));
        ASSERT_FALSE(closed.Failed);
        // The preparing burn has left Done at 1 and its writes in the trace. Both are cleared so
        // that the checks at the end count only what the shared burn does to this drive.
        closed.Done = 0;
        closed.Rec->ClearTrace();
    }
    auto image = WriteImage(Dir / "image.iso", ImageBytes);
    TMultiBurn burn(Burners());
    ASSERT_TRUE(burn.BurnISOImage(image.string()));

    EXPECT_FALSE(burn.Started(2));
    EXPECT_NE(burn.StartError(2).find("closed"), std::string::npos) << burn.StartError(2);
    EXPECT_TRUE(burn.Started(0) && burn.Started(1) && burn.Started(3));
    // 96 sectors are three blocks of 32, so drive 1 now hangs on the write at sector 96. The abort
    // comes before the faults are cleared; the other way round, the drive could burn on before the
    // abort landed.
    ASSERT_TRUE(PollUntil([&] { return Drives[1]->Burner->GetWrittenSectors() >= 96; }));
    Drives[1]->Burner->Abort();
    Drives[1]->Rec->ClearFaults();
    ASSERT_TRUE(WaitForAll(burn));

    EXPECT_TRUE(Drives[0]->Failed);
    EXPECT_NE(Drives[0]->Burner->GetFailedSenseText(), "");
    EXPECT_TRUE(Drives[1]->Failed);
    EXPECT_EQ(Drives[1]->Burner->GetErrorText(), "Aborted by user");
    EXPECT_EQ(closed.Done, 0);
    EXPECT_FALSE(Drives[3]->Failed) << Drives[3]->Burner->GetErrorText();
    EXPECT_EQ(burn.Stats().Source.Bytes, ImageBytes);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_LT(Drives[i]->Burner->GetWrittenSectors(), SectorsOf(ImageBytes));
    int writesToClosed = 0;
    for (const auto &e : closed.Rec->Trace())
        writesToClosed += !e.Cdb.empty() && e.Cdb[0] == op::Write10;
    EXPECT_EQ(writesToClosed, 0);
    EXPECT_TRUE(DiscHoldsImage(DiscOf(*Drives[3]), ImageBytes));
}

// Drive 1 stays busy at its first write, so the ring fills up behind it and drive 0 waits
// for the reader. Aborting drive 0 then ends its burn at once, without waiting for drive 1;
// once drive 1 goes on, it burns the whole image.
TEST_F(MultiBurn, AnAbortedDriveEndsWhileASlowerOneHoldsTheRing) {
    Add("dvd+r");
    Add("dvd+r").Rec->InjectFault(BusyWrites(0));
    auto image = WriteImage(Dir / "image.iso", ImageBytes);
    TMultiBurn burn(Burners());
    ASSERT_TRUE(burn.BurnISOImage(image.string()));
    // Drive 0 has written all that the full ring holds: its reader waits for more.
    ASSERT_TRUE(PollUntil([&] {
        // A full ring alone is not enough, as drive 0 could still have blocks to write. Its
        // written bytes must also equal all the bytes read from the image, so nothing is left for
        // it to take.
        const TSharedSourceStats stats = burn.Stats();
        return stats.HighWaterBytes == stats.CapacityBytes &&
               Drives[0]->Burner->GetWrittenSectors() * int64_t(SectorSize) == stats.Source.Bytes;
    }));
    Drives[0]->Burner->Abort();
    // The bound turns a wait for drive 1 into a failed check. EXPECT lets the test go on to clear
    // drive 1's fault, without which that burn could not finish.
    EXPECT_TRUE(PollUntil(
        [&] {
            Drives[0]->Burner->ProcessMessages();
            return Drives[0]->Done > 0;
        },
        std::chrono::seconds(20)));
    EXPECT_TRUE(PollUntil([&] { return Drives[0]->Burner->Context().CacheFinished.load(); },
                          std::chrono::seconds(20)))
        << "drive 0's reader still waits on the ring";
    EXPECT_EQ(Drives[1]->Burner->GetWrittenSectors(), 0);
    Drives[1]->Rec->ClearFaults();
    ASSERT_TRUE(WaitForAll(burn));
    EXPECT_TRUE(Drives[0]->Failed);
    EXPECT_EQ(Drives[0]->Burner->GetErrorText(), "Aborted by user");
    EXPECT_FALSE(Drives[1]->Failed) << Drives[1]->Burner->GetErrorText();
    EXPECT_TRUE(DiscHoldsImage(DiscOf(*Drives[1]), ImageBytes));
}

} // namespace
