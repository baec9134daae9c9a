// The component's hidden message window: jobs post (message, wParam, lParam) from any
// thread; the owner's thread takes them in posting order and raises the events.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

struct TMessage {
    uint32_t Msg;
    intptr_t WParam;
    intptr_t LParam;
};

constexpr uint32_t WM_USER_BASE = 0x0400;
constexpr uint32_t MsgEraseDone = WM_USER_BASE + 101;  // 1125
constexpr uint32_t MsgWriteDone = WM_USER_BASE + 102;  // 1126
constexpr uint32_t MsgVerifyDone = WM_USER_BASE + 103; // 1127
constexpr uint32_t MsgReadDone = WM_USER_BASE + 104;   // 1128

struct TMessageQueue {
  public:
    // Called after every post, from the posting thread: a window toolkit wakes its event
    // loop here so that it pumps the queue on its own thread.
    void SetWakeup(std::function<void()> wakeup);
    void Post(uint32_t msg, intptr_t wParam, intptr_t lParam);
    bool Take(TMessage *out);
    // Waits until a message is waiting or the time is up; True when one is.
    bool WaitFor(std::chrono::milliseconds timeout);

  private:
    std::mutex Mutex;
    std::condition_variable Posted;
    std::deque<TMessage> Messages;
    std::function<void()> Wakeup;
};
