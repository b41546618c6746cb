// Sends a message to a target at an interval, count times (count < 0: until destroyed),
// from a timer thread of its own. The first message goes out one interval after creation.
// A runner made while a test's virtual clock is installed (kernel/Clock.h) has no thread:
// the clock's Advance sends its messages. Any thread.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "app/Message.h"
#include "app/Messenger.h"
#include "kernel/Clock.h"

class BMessageRunner : private BPrivate::ClockTimer {
public:
    BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval,
                   int32 count = -1);
    BMessageRunner(BMessenger target, const BMessage& message, bigtime_t interval,
                   int32 count = -1);
    ~BMessageRunner(); // stops it; no message is sent after it returns
    BMessageRunner(const BMessageRunner&) = delete;
    BMessageRunner& operator=(const BMessageRunner&) = delete;

    status_t InitCheck() const { return fStatus; }
    status_t SetInterval(bigtime_t interval);
    status_t SetCount(int32 count);

private:
    void Start();
    void Run();
    bigtime_t Fire(bigtime_t now) override; // on the virtual clock
    // Under fLock: counts one message and copies it; false when none is left to send.
    bool Take(BMessage* copy);

    BMessenger fTarget;
    BMessage fMessage;
    bigtime_t fInterval;
    int32 fCount;
    status_t fStatus = B_NO_INIT;
    std::mutex fLock;
    std::condition_variable fChanged;
    bool fStopping = false;
    std::thread fThread;
    std::shared_ptr<BPrivate::VirtualClock::State> fClock; // set: runs on a virtual clock
};
