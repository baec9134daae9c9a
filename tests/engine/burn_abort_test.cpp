// Abort at every stage of a burn, and an image that cannot be read to its end: the job
// ends failed with its own text, closes the disc once something was written, and writes
// nothing after the stop.
//
// The tests stop a stage where they want it by holding the context's lock (the cache
// thread and TakeBlock take it for every block) or by a fault the drive keeps answering.
#include "burn_fixture.h"
#include "case_name.h"
#include "scsi/command_trace.h"
#include "virtual_drive_fixture.h"

#include <atomic>
#include <filesystem>
#include <mutex>

namespace {

using BurnAbort = BurnTest;

enum class TFillStop { Abort, ImageShrinks };

struct TFillStopCase {
    const char *Name;
    const char *Medium;
    TFillStop Stop;
};

class StopWhileTheCacheFills : public BurnTest,
                               public ::testing::WithParamInterface<TFillStopCase> {};

// The reader is held at its first block (the test holds the lock) when the user aborts or
// the image shrinks to 10 blocks: the job fails before its first write, so it neither
// prepares the drive nor closes the disc; on a DVD-R a reservation and a closed session would
// spend the disc.
TEST_P(StopWhileTheCacheFills, FailsWithoutSendingTheDriveAnything) {
    const TFillStopCase &c = GetParam();
    Load(c.Medium);
    auto image = MakeImage(48 * 65536);
    std::mutex &lock = *Burner->Context().Lock;
    std::atomic<bool> held{false}, returned{false}; // returned: the burn start refused
    std::atomic<int> stateAfterAbort{-1};
    std::thread user([&] {
        std::lock_guard<std::mutex> hold(lock); // the reader cannot queue a block
        held = true;
        PollUntil([&] { return Burner->GetTotalSectors() != 0 || returned; });
        if (returned)
            return;
        if (c.Stop == TFillStop::ImageShrinks) {
            std::filesystem::resize_file(image, 10 * 65536 + 1000);
            return;
        }
        Burner->Abort();
        stateAfterAbort = Burner->GetState();
    });
    ASSERT_TRUE(PollUntil([&] { return held.load(); }));
    bool started = Burner->BurnISOImage(image.string());
    returned = true;
    user.join();
    ASSERT_TRUE(started);
    if (c.Stop == TFillStop::Abort) {
        EXPECT_EQ(stateAfterAbort, 7);
    }
    ASSERT_TRUE(WaitForWriteDone());
    EXPECT_TRUE(WriteFailed);
    EXPECT_EQ(Burner->GetErrorText(),
              c.Stop == TFillStop::Abort ? "Aborted by user" : "Error reading image file");
    EXPECT_EQ(Burner->GetState(), 0);
    EXPECT_EQ(Burner->GetWrittenSectors(), 0);
    EXPECT_EQ(Hex(WriteJobCommands()), "") << "no preparation, write or closing";
    EXPECT_EQ(DiscStatus(), 0) << "the disc is still blank";
}

const TFillStopCase FillStops[] = {
    {"abort_dvd_r", "dvd-r", TFillStop::Abort},
    {"abort_cd_r", "cd-r", TFillStop::Abort},
    {"abort_dvd_plus_rw", "dvd+rw", TFillStop::Abort},
    {"unreadable_image_dvd_r", "dvd-r", TFillStop::ImageShrinks},
    {"unreadable_image_dvd_plus_r", "dvd+r", TFillStop::ImageShrinks},
};

INSTANTIATE_TEST_SUITE_P(Stops, StopWhileTheCacheFills, ::testing::ValuesIn(FillStops),
                         [](const ::testing::TestParamInfo<TFillStopCase> &p) {
                             return std::string(p.param.Name);
                         });

// A drive that stays busy holds the writer at block 10; once it takes that block, the test
// holds the lock so that the writer cannot take the next one before the abort.
TEST_F(BurnAbort, WhileWriting) {
    Load("dvd+rw");
    Rec->InjectFault(BusyWrites(320));
    ASSERT_TRUE(Burner->BurnISOImage(MakeImage(24 * 65536).string()));
    ASSERT_TRUE(PollUntil([&] { return CountOf(op::Write10) > 10; }));
    size_t writesAtAbort = 0;
    {
        std::lock_guard<std::mutex> hold(*Burner->Context().Lock);
        Rec->ClearFaults();
        ASSERT_TRUE(PollUntil([&] { return Writes().size() == 11; }));
        Burner->Abort();
        EXPECT_EQ(Burner->GetState(), 7);
        writesAtAbort = Writes().size();
    }
    ASSERT_TRUE(WaitForWriteDone());
    EXPECT_TRUE(WriteFailed);
    EXPECT_EQ(Burner->GetErrorText(), "Aborted by user");
    EXPECT_EQ(Burner->GetState(), 0);
    auto writes = Writes();
    EXPECT_LE(writes.size(), writesAtAbort + 1) << "only the block in flight follows the abort";
    for (size_t k = 0; k < writes.size(); ++k)
        EXPECT_EQ(writes[k].first, 32 * k);
    EXPECT_EQ(Burner->GetWrittenSectors(), int32_t(32 * writes.size()));
    EXPECT_EQ(Closes(), (std::vector<std::array<uint8_t, 3>>{{0, 3, 255}}));
    EXPECT_TRUE(DiscStartsWithImage(DiscBytes(), int64_t(writes.size()) * 65536));
}

// Everything is written; the CD closing waits while the unit says "not ready".
TEST_F(BurnAbort, WhileClosing) {
    Load("cd-r");
    Rec->InjectFault(NotReadyUntilCleared(op::TestUnitReady));
    const int64_t size = 3 * 65536;
    ASSERT_TRUE(Burner->BurnISOImage(MakeImage(size).string()));
    ASSERT_TRUE(PollUntil([&] { return CountOf(op::TestUnitReady) > 0; }));
    EXPECT_EQ(Burner->GetState(), 4);
    Burner->Abort();
    EXPECT_EQ(Burner->GetState(), 7);
    size_t atAbort = Trace().size();
    Rec->ClearFaults();
    ASSERT_TRUE(WaitForWriteDone());
    EXPECT_TRUE(WriteFailed);
    EXPECT_EQ(Burner->GetErrorText(), "Aborted by user");
    EXPECT_EQ(Burner->GetState(), 0);
    EXPECT_EQ(Closes(atAbort), (std::vector<std::array<uint8_t, 3>>{{0x01, 0x02, 0}}))
        << "the closing goes on";
    EXPECT_EQ(Burner->GetWrittenSectors(), 96);
    ExpectDiscHoldsImage(size);
}

// The image shrinks after the burn sized it, so that block 35 reads short: the blocks
// before it may be written, nothing from it on.
TEST_F(BurnAbort, ImageThatCannotBeReadToItsEnd) {
    Load("dvd+rw");
    auto image = MakeImage(48 * 65536);
    ASSERT_TRUE(StartBurnOfShrinkingImage(image, 35 * 65536 + 1000));
    ASSERT_TRUE(WaitForWriteDone());
    EXPECT_TRUE(WriteFailed);
    EXPECT_EQ(Burner->GetState(), 0);
    std::string text = Burner->GetErrorText();
    EXPECT_NE(text.find("image"), std::string::npos) << text;
    EXPECT_NE(text.find("read"), std::string::npos) << text;
    auto writes = Writes();
    EXPECT_LE(writes.size(), 35u);
    for (size_t k = 0; k < writes.size(); ++k)
        EXPECT_EQ(writes[k].first, 32 * k);
    EXPECT_EQ(Burner->GetWrittenSectors(), int32_t(32 * writes.size()));
    EXPECT_EQ(Closes(), (std::vector<std::array<uint8_t, 3>>{{0, 3, 255}}));
}

// An abort with no job running stays pending until the next burn starts, which clears it:
// that burn is not failed by it.
TEST_F(BurnAbort, PendingAbortDoesNotStopTheNextBurn) {
    Load("dvd+rw");
    Burner->Abort();
    EXPECT_EQ(Burner->GetState(), 7);
    const int64_t size = 2 * 65536;
    ASSERT_TRUE(Burn(MakeImage(size)));
    EXPECT_FALSE(WriteFailed);
    EXPECT_EQ(Burner->GetState(), 0);
    EXPECT_EQ(Burner->GetErrorText(), "Unknown/No Error!");
    ExpectDiscHoldsImage(size);
}

// Where an abort lands while the burn starts: aborts from the command on are the burn's.
struct TEarlyAbort {
    const char *Name;
    bool CommandGiven;     // the caller said first that the command is on its way
    bool FromFirstCommand; // else: just before the start, once the command is given
};

class EarlyAbort : public BurnAbort, public ::testing::WithParamInterface<TEarlyAbort> {};

std::atomic<TZavBurnerPro *> AbortOnNextCommand{nullptr};

void AbortOnce(const char *) {
    if (TZavBurnerPro *burner = AbortOnNextCommand.exchange(nullptr))
        burner->Abort();
}

TEST_P(EarlyAbort, StopsTheBurnBeforeAnythingIsWritten) {
    const TEarlyAbort &c = GetParam();
    Load("cd-r");
    if (c.CommandGiven)
        Burner->BeginJobCommand();
    if (c.FromFirstCommand) {
        AbortOnNextCommand = Burner.get();
        SetCommandTraceSink(AbortOnce);
    } else {
        Burner->Abort();
    }
    bool ended = Burn(MakeImage(4 * 65536));
    SetCommandTraceSink(nullptr);
    ASSERT_TRUE(ended);
    EXPECT_EQ(AbortOnNextCommand.load(), nullptr);
    EXPECT_TRUE(WriteFailed);
    EXPECT_EQ(Burner->GetErrorText(), "Aborted by user");
    EXPECT_EQ(Burner->GetState(), 0);
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(Closes().empty()) << "a disc with nothing written is not closed";
    EXPECT_EQ(DiscStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(Start, EarlyAbort,
                         ::testing::Values(TEarlyAbort{"DuringTheStartsFirstCommand", false, true},
                                           TEarlyAbort{"AfterTheCommandWasGiven", true, false},
                                           TEarlyAbort{"AfterTheCommandDuringItsFirstCommand", true,
                                                       true}),
                         TCaseName());

} // namespace
