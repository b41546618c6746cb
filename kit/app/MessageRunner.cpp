/*
 * Sends copies of one message at an interval, either from a thread that sleeps until each deadline
 * or from a virtual clock that calls Fire. Both ways go through Take under fLock for the count and
 * the copy, then send with the lock released, so SetInterval and SetCount need not wait for a
 * delivery to finish.
 */
#include "app/MessageRunner.h"

#include <chrono>

BMessageRunner::BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval,
                               int32 count)
    : fTarget(target), fMessage(message ? *message : BMessage()), fInterval(interval),
      fCount(count) {
    if (!message || interval <= 0 || count == 0) {
        fStatus = B_BAD_VALUE;
        return;
    }
    Start();
}

BMessageRunner::BMessageRunner(BMessenger target, const BMessage& message, bigtime_t interval,
                               int32 count)
    : BMessageRunner(target, &message, interval, count) {}

BMessageRunner::~BMessageRunner() {
    {
        // Without the lock, the flag could be set between Run's test of it and its going to sleep;
        // the notify would be lost and the join would last until the next deadline.
        std::lock_guard<std::mutex> lock(fLock);
        fStopping = true;
    }
    fChanged.notify_all();
    if (fThread.joinable()) fThread.join();
    if (fClock) BPrivate::VirtualClock::RemoveTimer(fClock, this);
}

void BMessageRunner::Start() {
    fStatus = B_OK;
    fClock = BPrivate::VirtualClock::CurrentState();
    if (fClock) {
        bigtime_t now;
        if (!BPrivate::virtual_time(&now)) now = 0;
        BPrivate::VirtualClock::AddTimer(fClock, this, now + fInterval);
        return;
    }
    fThread = std::thread([this] { Run(); });
}

bool BMessageRunner::Take(BMessage* copy) {
    if (fStopping || fCount == 0) return false;
    // A negative count is left as it is and so never runs out; a count of 2 goes to 1, then 0, and
    // the third call fails.
    if (fCount > 0) --fCount;
    *copy = fMessage;
    return true;
}

bigtime_t BMessageRunner::Fire(bigtime_t now) {
    BMessage copy;
    bigtime_t next;
    {
        std::lock_guard<std::mutex> lock(fLock);
        if (!Take(&copy)) return -1;
        // Take has already counted this message, so 0 here means it is the last, and the clock
        // gets -1 in place of a next time.
        next = fCount == 0 ? -1 : now + fInterval;
    }
    fTarget.SendMessage(&copy);
    return next;
}

status_t BMessageRunner::SetInterval(bigtime_t interval) {
    if (interval <= 0) return B_BAD_VALUE;
    std::lock_guard<std::mutex> lock(fLock);
    fInterval = interval;
    fChanged.notify_all();
    return B_OK;
}

status_t BMessageRunner::SetCount(int32 count) {
    std::lock_guard<std::mutex> lock(fLock);
    fCount = count;
    fChanged.notify_all();
    return B_OK;
}

void BMessageRunner::Run() {
    using clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(fLock);
    // Deadlines are counted from the start, so delivery does not drift.
    clock::time_point next = clock::now() + std::chrono::microseconds(fInterval);
    while (!fStopping && fCount != 0) {
        if (fChanged.wait_until(lock, next, [&] { return fStopping; })) break;
        BMessage copy;
        if (!Take(&copy)) break;
        lock.unlock();
        fTarget.SendMessage(&copy);
        lock.lock();
        next += std::chrono::microseconds(fInterval);
    }
}
