// One job at a time: while a job runs, the component refuses to start another and sends
// nothing to the drive for the caller, and never waits for the running job's threads.
#include "burn_fixture.h"

#include <future>
#include <optional>

namespace {

// A verify that has read every sector cannot post its end while the test holds the lock, so it
// stays the running job for as long as the test needs.
class HeldVerify {
  public:
    explicit HeldVerify(std::mutex &lock) : Hold(lock) {}
    void Release() {
        if (Hold.owns_lock())
            Hold.unlock();
    }

  private:
    std::unique_lock<std::mutex> Hold;
};

// A burned DVD+RW and a verify of it that has read every sector but, while Held holds the
// component's lock, cannot post its end: the running job for as long as a test needs.
class ComponentJobs : public BurnTest {
  protected:
    std::filesystem::path Image;
    std::optional<HeldVerify> Held;

    void StartHeldVerify() {
        Load("dvd+rw");
        Image = MakeImage(4 * 65536);
        ASSERT_TRUE(Burn(Image));
        Held.emplace(*Burner->Context().Lock);
        ASSERT_TRUE(Burner->VerifyDisc(Image.string()));
        ASSERT_TRUE(PollUntil([&] { return Burner->GetVerifiedSectors() == 128; }));
    }

    // The verify must be let go before the component joins its thread.
    void TearDown() override {
        Held.reset();
        BurnTest::TearDown();
    }
};

// Runs a job start on a thread of its own, since a start that waited for the running job would
// hang the test: after the bound, `unblock` lets the job end and the result is empty.
std::optional<bool> StartWithoutWaiting(const std::function<bool()> &start,
                                        const std::function<void()> &unblock) {
    auto started = std::async(std::launch::async, start);
    if (started.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        return started.get();
    unblock();
    started.get();
    return std::nullopt;
}

struct TSecondJob {
    const char *Name;
    std::function<bool(TZavBurnerPro &, const std::string &image)> Start;
};

const TSecondJob SecondJobs[] = {
    {"burn", [](TZavBurnerPro &b, const std::string &image) { return b.BurnISOImage(image); }},
    {"erase", [](TZavBurnerPro &b, const std::string &) { return b.EraseDisc(true); }},
    {"verify of the image",
     [](TZavBurnerPro &b, const std::string &image) { return b.VerifyDisc(image); }},
    {"verify of the files", [](TZavBurnerPro &b, const std::string &) { return b.VerifyDisc(); }},
    {"read",
     [](TZavBurnerPro &b, const std::string &image) {
         TDiscReadRequest request;
         request.Output = image + ".read";
         return b.ReadDisc(request);
     }},
};

TEST_F(ComponentJobs, ASecondJobIsRefusedWhileAVerifyRunsAndNothingReachesTheDrive) {
    ASSERT_NO_FATAL_FAILURE(StartHeldVerify());
    const std::filesystem::path &image = Image;
    Rec->ClearTrace();

    for (const TSecondJob &job : SecondJobs) {
        std::optional<bool> started = StartWithoutWaiting(
            [&] { return job.Start(*Burner, image.string()); }, [&] { Held->Release(); });
        ASSERT_TRUE(started) << "the " << job.Name << " waited for the running verify";
        EXPECT_FALSE(*started) << job.Name;
        EXPECT_EQ(Burner->GetErrorText(), "Another job is running: wait for its end or abort it")
            << job.Name;
        EXPECT_EQ(Burner->GetState(), bsVerifying) << job.Name;
    }
    // The drive queries a front end makes before a job are not sent either.
    EXPECT_FALSE(Burner->IsDeviceReady());
    EXPECT_FALSE(Burner->IsDiscErasable());
    EXPECT_EQ(Burner->GetDiscType(), 0);
    EXPECT_FALSE(Burner->SetSpeed(0, 0));
    EXPECT_FALSE(Burner->EjectDisc(true));
    EXPECT_FALSE(Burner->ScanDevices());
    EXPECT_TRUE(Trace().empty()) << "the running verify's device was not used";

    Held->Release();
    ASSERT_TRUE(WaitForVerifyDone());
    EXPECT_FALSE(VerifyFailed) << Burner->GetErrorText();
    EXPECT_EQ(WriteDone, 1) << "only the first burn";
    EXPECT_EQ(EraseDone, 0);
    EXPECT_EQ(VerifyDone, 1);
    ASSERT_TRUE(Burner->VerifyDisc(image.string())) << "the next job starts once it has ended";
    ASSERT_TRUE(WaitForVerifyDone());
    EXPECT_FALSE(VerifyFailed);
}

// The refusals leave the running burn's own outcome alone: it ends well once the drive takes
// its writes again, and an abort of a later burn is still its own.
TEST_F(ComponentJobs, TheRunningBurnEndsAsItsOwnAfterRefusedStarts) {
    Load("dvd+rw");
    Rec->InjectFault(BusyWrites(32));
    const int64_t size = 16 * 65536;
    auto image = MakeImage(size);
    ASSERT_TRUE(Burner->BurnISOImage(image.string()));
    ASSERT_TRUE(PollUntil([&] { return CountOf(op::Write10) > 1; }));
    for (const TSecondJob &job : SecondJobs) {
        std::optional<bool> started = StartWithoutWaiting(
            [&] { return job.Start(*Burner, image.string()); }, [&] { Burner->Abort(); });
        ASSERT_TRUE(started) << "the " << job.Name << " waited for the running burn";
        EXPECT_FALSE(*started) << job.Name;
        EXPECT_EQ(Burner->GetErrorText(), "Another job is running: wait for its end or abort it");
    }
    EXPECT_EQ(Burner->GetState(), bsWriting);
    Rec->ClearFaults();
    ASSERT_TRUE(WaitForWriteDone());
    EXPECT_FALSE(WriteFailed) << Burner->GetErrorText();
    EXPECT_EQ(WriteDone, 1);
    EXPECT_EQ(EraseDone + VerifyDone, 0);
    EXPECT_EQ(Writes().size(), size_t(size / 65536)) << "every block, once the drive took it";
    Rec->ClearTrace();

    Rec->InjectFault(BusyWrites(32));
    ASSERT_TRUE(Burner->BurnISOImage(image.string()));
    ASSERT_TRUE(PollUntil([&] { return CountOf(op::Write10) > 1; }));
    EXPECT_FALSE(Burner->EraseDisc(true));
    Burner->Abort();
    ASSERT_TRUE(WaitForWriteDone());
    EXPECT_TRUE(WriteFailed);
    EXPECT_EQ(Burner->GetErrorText(), "Aborted by user");
}

} // namespace

namespace {

// A front end gives its burn command (BeginJobCommand) before it starts; given while a verify
// runs, the command is refused and must neither drop nor keep the verify's abort for later.
TEST_F(ComponentJobs, ACommandRefusedDuringAVerifyLeavesItsAbortToTheVerify) {
    ASSERT_NO_FATAL_FAILURE(StartHeldVerify());
    const std::filesystem::path &image = Image;

    Burner->BeginJobCommand();
    EXPECT_FALSE(Burner->BurnISOImage(image.string()));
    Burner->Abort();
    Held->Release();
    ASSERT_TRUE(WaitForVerifyDone());

    Burner->BeginJobCommand();
    ASSERT_TRUE(Burner->BurnISOImage(image.string()));
    ASSERT_TRUE(WaitForWriteDone());
    EXPECT_FALSE(WriteFailed) << "the verify's abort stopped the next burn: "
                              << Burner->GetErrorText();
}

} // namespace
