// The hidden message window: each completion message raises its event on the thread that
// pumps the window, with the arguments taken from the message.
#include "component/qrxZavBPro.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// The fixture plays the job's part: it posts completion messages to the window itself, so no drive
// or burn is needed. Handlers run inside ProcessMessages on the test's thread, so Raised needs no
// lock.
class MessageWindow : public ::testing::Test {
  protected:
    // Only its address matters: a component given a null owner gets no message window, and every
    // test of this fixture posts to one.
    int Owner = 0;
    TZavBurnerPro Burner{&Owner};
    std::vector<std::string> Raised;

    void AssignAll() {
        Burner.OnEraseDone = [this](void *sender, uint8_t id, bool failed) {
            EXPECT_EQ(sender, &Burner);
            Raised.push_back("erase " + std::to_string(id) + (failed ? " failed" : " ok"));
        };
        Burner.OnWriteDone = [this](void *sender, uint8_t id, bool failed) {
            EXPECT_EQ(sender, &Burner);
            Raised.push_back("write " + std::to_string(id) + (failed ? " failed" : " ok"));
        };
        Burner.OnVerifyDone = [this](void *sender, uint8_t id, int file, bool failed) {
            EXPECT_EQ(sender, &Burner);
            Raised.push_back("verify " + std::to_string(id) + " " + std::to_string(file) +
                             (failed ? " failed" : " ok"));
        };
    }

    // A nonzero lParam means failure. wParam reaches the handlers only as the verify event's file
    // number.
    void Post(uint32_t msg, intptr_t wParam, intptr_t lParam) {
        Burner.MessageWindow()->Post(msg, wParam, lParam);
    }
};

// 1125 is raised as erase, 1126 as write and 1127 as verify. An lParam of -1 counts as failed just
// as 1 does, and a wParam of -1 arrives as file -1, so the sign must survive the trip.
TEST_F(MessageWindow, RaisesEachEventInPostingOrderWithItsArguments) {
    AssignAll();
    Post(1125, 0, -1);
    Post(1125, 0, 0);
    Post(1126, 0, 1);
    Post(1126, 0, 0);
    Post(1127, -1, 0);
    Post(1127, 7, 1);
    Post(1124, 0, 1); // not one of the three
    Post(1128, 0, 1);
    EXPECT_TRUE(Raised.empty()) << "nothing is raised before the window is pumped";
    Burner.ProcessMessages();
    EXPECT_EQ(Raised,
              (std::vector<std::string>{"erase 0 failed", "erase 0 ok", "write 0 failed",
                                        "write 0 ok", "verify 0 -1 ok", "verify 0 7 failed"}));
}

// The two messages without a handler come first, so the write event also shows that skipping them
// does not end the pumping.
TEST_F(MessageWindow, SkipsAnEventWithoutHandler) {
    AssignAll();
    Burner.OnEraseDone = nullptr;
    Burner.OnVerifyDone = nullptr;
    Post(1125, 0, 1);
    Post(1127, -1, 1);
    Post(1126, 0, 0);
    Burner.ProcessMessages();
    EXPECT_EQ(Raised, (std::vector<std::string>{"write 0 ok"}));
}

TEST_F(MessageWindow, MessagesPostedFromAnotherThreadWakeTheWindow) {
    AssignAll();
    std::thread job([this] { Post(1126, 0, 1); });
    // The post may come before or after this wait begins, and the wait has to return true either
    // way. The 60 seconds only bound a failing run.
    EXPECT_TRUE(Burner.MessageWindow()->WaitFor(std::chrono::seconds(60)));
    job.join();
    Burner.ProcessMessages();
    EXPECT_EQ(Raised, (std::vector<std::string>{"write 0 failed"}));
}

TEST(MessageWindowOwner, OnlyAComponentWithAnOwnerHasOne) {
    TZavBurnerPro withoutOwner(nullptr);
    EXPECT_EQ(withoutOwner.MessageWindow(), nullptr);
    EXPECT_EQ(withoutOwner.Context().MessageWindow, nullptr);
    withoutOwner.ProcessMessages(); // nothing to pump, and no crash
    int owner = 0;
    TZavBurnerPro withOwner(&owner);
    ASSERT_NE(withOwner.MessageWindow(), nullptr);
    // The job's context and the drive's device record must point to the same window that
    // ProcessMessages pumps, or their messages would never be raised.
    EXPECT_EQ(withOwner.Context().MessageWindow, withOwner.MessageWindow());
    EXPECT_EQ(withOwner.Device().NotifyWindow, withOwner.MessageWindow());
}

} // namespace
