// Sends a message to a target at an interval, count times (count < 0: until destroyed),
// from a timer thread of its own. The first message goes out one interval after creation.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/Message.h"
#include "app/Messenger.h"

class BMessageRunner {
public:
    BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval, int32 count = -1);
    BMessageRunner(BMessenger target, const BMessage& message, bigtime_t interval, int32 count = -1);
    ~BMessageRunner();  // stops it; no message is sent after it returns
    BMessageRunner(const BMessageRunner&) = delete;
    BMessageRunner& operator=(const BMessageRunner&) = delete;

    status_t InitCheck() const { return fStatus; }
    status_t SetInterval(bigtime_t interval);
    status_t SetCount(int32 count);

private:
    void Start();
    void Run();

    BMessenger fTarget;
    BMessage fMessage;
    bigtime_t fInterval;
    int32 fCount;
    status_t fStatus = B_NO_INIT;
    std::mutex fLock;
    std::condition_variable fChanged;
    bool fStopping = false;
    std::thread fThread;
};
