/*
 * Runs loopers on threads of their own and checks, from the test's thread, message order, locking,
 * timed sending and the ways of quitting. A Recorder notes what its thread receives, and waitFor
 * polls that record until the expected state is reached or time runs out. A looper from outside is
 * locked before Quit, and no test touches a looper once it has quit, since quitting ends in its
 * deletion.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "app/Looper.h"
#include "app/MessageRunner.h"
#include "app/Messenger.h"

namespace {

// The mutex is separate from the looper's own lock, so the test can read the record while the
// looper goes on handling messages.
class Recorder : public BLooper {
public:
    std::mutex lock;
    std::vector<uint32> seen;
    std::vector<bigtime_t> times;
    thread_id handledOn = -1;
    void MessageReceived(BMessage* m) override {
        std::lock_guard<std::mutex> g(lock);
        seen.push_back(m->what);
        times.push_back(system_time());
        handledOn = find_thread(nullptr);
    }
    size_t Count() {
        std::lock_guard<std::mutex> g(lock);
        return seen.size();
    }
};

// Tests the condition before the time, so one that already holds returns true at once; false means
// it still failed after the timeout, in microseconds.
bool waitFor(const std::function<bool()>& done, bigtime_t timeout = 5000000) {
    bigtime_t end = system_time() + timeout;
    while (!done()) {
        if (system_time() > end) return false;
        snooze(1000);
    }
    return true;
}

} // namespace

TEST(Looper, HandlesMessagesInOrderOnItsOwnThread) {
    auto* looper = new Recorder;
    thread_id thread = looper->Run();
    for (uint32 i = 1; i <= 100; ++i)
        looper->PostMessage(i);
    ASSERT_TRUE(waitFor([&] { return looper->Count() == 100; }));
    {
        std::lock_guard<std::mutex> g(looper->lock);
        for (uint32 i = 0; i < 100; ++i)
            EXPECT_EQ(looper->seen[i], i + 1);
        EXPECT_EQ(looper->handledOn, thread);
        EXPECT_NE(looper->handledOn, find_thread(nullptr));
    }
    looper->Lock();
    looper->Quit();
}

TEST(Looper, LockIsReentrantForTheHolderAndExcludesOthers) {
    auto* looper = new Recorder;
    looper->Run();
    ASSERT_TRUE(looper->Lock());
    ASSERT_TRUE(looper->Lock());
    EXPECT_EQ(looper->CountLocks(), 2);
    EXPECT_TRUE(looper->IsLocked());
    std::atomic<bool> otherGotIt{false};
    std::thread other([&] {
        // This thread holds the lock throughout the attempt, so the other one gives up after 20
        // ms. Its plain Lock then blocks until both Locks taken above are undone.
        EXPECT_EQ(looper->LockWithTimeout(20000), B_TIMED_OUT);
        looper->Lock();
        otherGotIt = true;
        looper->Unlock();
    });
    snooze(50000);
    EXPECT_FALSE(otherGotIt);
    looper->Unlock();
    snooze(20000);
    EXPECT_FALSE(otherGotIt); // still held once
    looper->Unlock();
    other.join();
    EXPECT_TRUE(otherGotIt);
    looper->Lock();
    looper->Quit();
}

TEST(Messenger, MessageToAVanishedLooperIsDropped) {
    auto* looper = new Recorder;
    looper->Run();
    BMessenger messenger(looper);
    EXPECT_TRUE(messenger.IsValid());
    EXPECT_EQ(messenger.SendMessage('ABCD'), B_OK);
    looper->Lock();
    looper->Quit();
    EXPECT_FALSE(messenger.IsValid());
    EXPECT_EQ(messenger.SendMessage('ABCD'), B_BAD_PORT_ID);
}

TEST(MessageRunner, DeliversItsCountAtItsInterval) {
    auto* looper = new Recorder;
    looper->Run();
    // Taken before the runner exists, so the measured differences can only be longer than the
    // runner's own intervals. The third message, for example, must come at least 149000 µs after
    // this.
    bigtime_t start = system_time();
    {
        BMessage tick('TICK');
        BMessageRunner runner(BMessenger(looper), &tick, 50000, 3);
        ASSERT_TRUE(waitFor([&] { return looper->Count() == 3; }));
        // A fourth message would be due 50 ms after the third; waiting three intervals gives it
        // time to show up.
        snooze(150000);
    }
    {
        std::lock_guard<std::mutex> g(looper->lock);
        EXPECT_EQ(looper->seen.size(), 3u); // no fourth
        for (size_t i = 0; i < looper->seen.size(); ++i) {
            EXPECT_EQ(looper->seen[i], uint32('TICK'));
            // Never early; lateness is the scheduler's, so only a lower bound is checked.
            EXPECT_GE(looper->times[i] - start, bigtime_t(50000 * (i + 1)) - 1000);
        }
    }
    looper->Lock();
    looper->Quit();
}

TEST(Looper, QuitFromItsOwnThreadEndsTheLoop) {
    class SelfQuitter : public BLooper {
    public:
        std::atomic<bool>* gone;
        ~SelfQuitter() override { *gone = true; }
        void MessageReceived(BMessage*) override { Quit(); }
    };
    // Lives outside the looper because it is set by the looper's destructor and read after the
    // object is gone.
    std::atomic<bool> gone{false};
    auto* looper = new SelfQuitter;
    looper->gone = &gone;
    looper->Run();
    looper->PostMessage('QUIT');
    EXPECT_TRUE(waitFor([&] { return gone.load(); }));
}

// At shut-down every looper stops before any is deleted: one still finishing its last
// message may lock another (as a window asks another for a redraw), which must still be
// there, whichever of the two was made first.
TEST(Looper, QuitAllStopsEveryLooperBeforeDeletingAny) {
    struct Caller : BLooper {
        BLooper* other = nullptr;
        std::atomic<bool> inside{false}, done{false};
        void MessageReceived(BMessage* m) override {
            if (m->what != 'CALL') return BLooper::MessageReceived(m);
            inside = true;
            snooze(100000);
            other->Lock(); // freed memory if the other looper was deleted meanwhile
            other->Unlock();
            done = true;
        }
    };
    auto* callee = new BLooper("callee");
    // The order of lock ranks lets a kit window be locked inside an ordinary looper, which is what
    // the caller does while handling its message.
    callee->SetLockRank(B_LOCK_RANK_KIT_WINDOW);
    callee->Run();
    auto* caller = new Caller;
    caller->other = callee;
    caller->Run();
    caller->PostMessage('CALL');
    // Quitting must begin while the caller is inside its handler; its 100 ms sleep then leaves the
    // time in which a callee deleted too early would be noticed.
    while (!caller->inside)
        snooze(1000);
    BLooper::QuitAllExcept(nullptr);
    EXPECT_TRUE(BLooper::LiveLoopers().empty());
}
