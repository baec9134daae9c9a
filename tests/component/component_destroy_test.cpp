// The component going away while an erase or a verify runs: its destructor waits for the
// job's threads, the job touches the drive no further than its own end, and no event
// reaches a component that is gone.
#include "burn_fixture.h"

namespace {

using ComponentDestroyed = BurnTest;

// The erase cannot be stopped: it runs to its end while the destructor waits.
TEST_F(ComponentDestroyed, DuringAnEraseWaitsForItsEnd) {
    Load("dvd+rw");
    ASSERT_TRUE(Burner->EraseDisc(true));
    ASSERT_TRUE(PollUntil([&] { return CountOf(op::Write10) > 0; }));
    Burner.reset();
    EXPECT_EQ(EraseDone, 0) << "no event from a component that is gone";
    EXPECT_EQ(CountOf(op::Write10), 16) << "the whole first MiB is overwritten";
    auto trace = Trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(Op(trace.back()), op::CloseTrackSession) << "nothing after the erase's end";
    for (uint8_t b : DiscBytes())
        ASSERT_EQ(b, 0);
}

// The drive stays not ready at sector 64; the destructor's abort ends the run there.
TEST_F(ComponentDestroyed, DuringAVerifyStopsItsReads) {
    Load("dvd+rw");
    auto image = MakeImage(4 * 65536);
    ASSERT_TRUE(Burn(image));
    ASSERT_FALSE(WriteFailed);
    Rec->ClearTrace();
    Rec->InjectFault(ReadFault(64, sense::NotReady, Forever));
    SetJobTimeScale(1.0); // the job's real waits keep it at sector 64 until the abort
    ASSERT_TRUE(Burner->VerifyDisc(image.string()));
    ASSERT_TRUE(PollUntil([&] { return CountOf(op::Read10) > 1; }));
    Burner.reset();
    Rec->ClearFaults();
    EXPECT_EQ(VerifyDone, 0) << "no event from a component that is gone";
    for (const auto &e : Trace()) {
        if (Op(e) == op::Read10) {
            EXPECT_LE(GetBE32(&e.Cdb[2]), 64u) << "nothing read past the held sector";
        }
    }
    EXPECT_EQ(CountOf(op::Write10), 0);
    ExpectDiscHoldsImage(4 * 65536);
}

} // namespace
