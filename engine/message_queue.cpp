// The hidden message window: a locked queue of posted messages with a wake-up hook.
#include "message_queue.h"

// Takes effect for later posts; a Post that has already copied the former hook may still call it.
void TMessageQueue::SetWakeup(std::function<void()> wakeup) {
    std::lock_guard<std::mutex> guard(Mutex);
    Wakeup = std::move(wakeup);
}

void TMessageQueue::Post(uint32_t msg, intptr_t wParam, intptr_t lParam) {
    std::function<void()> wakeup;
    {
        std::lock_guard<std::mutex> guard(Mutex);
        Messages.push_back({msg, wParam, lParam});
        // The hook is copied under the lock but called after it is released, so it may itself call
        // Take or Post without deadlocking on the mutex.
        wakeup = Wakeup;
    }
    Posted.notify_all();
    if (wakeup)
        wakeup();
}

bool TMessageQueue::Take(TMessage *out) {
    std::lock_guard<std::mutex> guard(Mutex);
    if (Messages.empty())
        return false;
    *out = Messages.front();
    Messages.pop_front();
    return true;
}

bool TMessageQueue::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(Mutex);
    // The predicate returns at once for a message posted earlier and ignores spurious wake-ups;
    // the message stays queued for Take.
    return Posted.wait_for(lock, timeout, [this] { return !Messages.empty(); });
}
