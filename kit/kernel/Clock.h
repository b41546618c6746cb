// The clock behind system_time, snooze and BMessageRunner, and a virtual one for tests.
//
// By default time is the machine's monotonic clock. A test that creates a VirtualClock makes
// time stand still until it moves it:
//
//     BPrivate::VirtualClock clock;        // from now on system_time() is clock.Now()
//     BMessageRunner ticks(target, &m, 1000000, 2);
//     clock.Advance(999999);               // nothing is sent
//     clock.Advance(1);                    // the first message is in the target's queue
//     display->WaitIdle();                 // ... and handled
//
// - system_time() returns the virtual time, which moves only by Advance or AdvanceTo.
// - BMessageRunners created while the clock is installed run on it: they have no thread,
//   and Advance posts each message that falls due, in order of their times, from the
//   calling thread, before it returns. Runners created before keep the real clock.
// - snooze() does not wait: it yields the processor and returns, so a polling loop (a mouse
//   tracking loop) runs as fast as its input arrives. The clock counts the calls and the
//   time asked for, so a test can see that a loop slept with its interval.
// - Timeouts of semaphores and locks (acquire_sem_etc, LockWithTimeout) stay real time: they
//   bound waits for other threads.
//
// One virtual clock at a time; create and destroy it on the test's thread while no runner
// made under it is in use elsewhere. Destroying it restores the real clock, and runners
// made under it send nothing more. Now, Advance and the counters may be called from any
// thread, except Advance from inside a timer's Fire.
#pragma once

#include <memory>

#include "support/SupportDefs.h"

namespace BPrivate {

// The machine's clock, whatever clock is installed: for the kit's own time-outs and polls.
bigtime_t real_time();
void real_snooze(bigtime_t microseconds);

// A timer of a virtual clock: Fire is called when its time has come, returns the next time
// it is due, or a negative value when it is done. Used by BMessageRunner.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
    virtual bigtime_t Fire(bigtime_t now) = 0;
};

class VirtualClock {
public:
    explicit VirtualClock(bigtime_t start = 1000000);
    ~VirtualClock();
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    bigtime_t Now() const;
    // Moves time forward and fires, in order, every timer due by the new time (a timer due
    // several times fires each time). Negative steps are ignored.
    void Advance(bigtime_t microseconds);
    void AdvanceTo(bigtime_t when);

    // snooze calls since the clock was installed, and the time they asked for in all.
    int64 SnoozeCount() const;
    bigtime_t SnoozedTime() const;

    // The installed virtual clock, or null for real time.
    static VirtualClock* Current();

    // Timers: Add and Remove from any thread; Remove waits for a Fire under way, so once it
    // returns the timer is never called again. The state outlives the clock for timers that
    // are removed late.
    struct State;
    static std::shared_ptr<State> CurrentState();
    static void AddTimer(const std::shared_ptr<State>& state, ClockTimer* timer, bigtime_t due);
    static void RemoveTimer(const std::shared_ptr<State>& state, ClockTimer* timer);

private:
    std::shared_ptr<State> fState;
};

// For system_time and snooze: whether a virtual clock is installed, and its time; counts a
// snooze. Any thread.
bool virtual_time(bigtime_t* now);
bool virtual_snooze(bigtime_t microseconds);

} // namespace BPrivate
