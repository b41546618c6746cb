/*
 * Serves time from the machine's steady clock or, while a virtual clock is installed, from a
 * stored value that moves only on request. The functions behind system_time and snooze test an
 * atomic flag first and take the install lock only when it is set. Timers sit in the same shared
 * state under a lock of their own, and advancing time pops them in due order. Holders of a timer
 * keep the state by shared_ptr, so they can still remove it after the clock is gone.
 */
#include "kernel/Clock.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace BPrivate {

struct VirtualClock::State {
    std::atomic<bigtime_t> now{0};
    std::atomic<int64> snoozes{0};
    std::atomic<bigtime_t> snoozed{0};
    // Guards the timers and is held while one fires, so that a timer removed is done with.
    std::mutex lock;
    uint64 nextOrder = 0;
    // Keyed by due time, then by the order of creation, so ties fire as they were made.
    std::map<std::pair<bigtime_t, uint64>, ClockTimer*> due;
    // The way back from a timer to its key in due, for removal by pointer. Both maps change
    // together under the lock.
    std::map<ClockTimer*, std::pair<bigtime_t, uint64>> keys;
};

namespace {

std::mutex gInstallLock;
std::shared_ptr<VirtualClock::State> gState; // under gInstallLock
VirtualClock* gClock = nullptr;              // under gInstallLock
// Set while a virtual clock is installed: without one, system_time and snooze take no lock.
std::atomic<bool> gInstalled{false};

} // namespace

bigtime_t real_time() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void real_snooze(bigtime_t microseconds) {
    if (microseconds > 0) std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

bool virtual_time(bigtime_t* now) {
    if (!gInstalled.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> install(gInstallLock);
    // The flag was read without the lock, so the clock may have been uninstalled since.
    if (!gState) return false;
    *now = gState->now.load();
    return true;
}

bool virtual_snooze(bigtime_t microseconds) {
    if (!gInstalled.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> install(gInstallLock);
    if (!gState) return false;
    gState->snoozes.fetch_add(1);
    if (microseconds > 0) gState->snoozed.fetch_add(microseconds);
    return true;
}

VirtualClock::VirtualClock(bigtime_t start) : fState(std::make_shared<State>()) {
    fState->now = start;
    std::lock_guard<std::mutex> install(gInstallLock);
    gState = fState;
    gClock = this;
    gInstalled = true;
}

VirtualClock::~VirtualClock() {
    {
        std::lock_guard<std::mutex> install(gInstallLock);
        // A clock created later has replaced gState; destroying the earlier one must then leave
        // the newer installed.
        if (gState == fState) {
            gState = nullptr;
            gClock = nullptr;
            gInstalled = false;
        }
    }
    // Timers still registered fire no more.
    std::lock_guard<std::mutex> lock(fState->lock);
    fState->due.clear();
    fState->keys.clear();
}

bigtime_t VirtualClock::Now() const {
    return fState->now.load();
}
int64 VirtualClock::SnoozeCount() const {
    return fState->snoozes.load();
}
bigtime_t VirtualClock::SnoozedTime() const {
    return fState->snoozed.load();
}

VirtualClock* VirtualClock::Current() {
    std::lock_guard<std::mutex> install(gInstallLock);
    return gClock;
}

std::shared_ptr<VirtualClock::State> VirtualClock::CurrentState() {
    std::lock_guard<std::mutex> install(gInstallLock);
    return gState;
}

void VirtualClock::Advance(bigtime_t microseconds) {
    if (microseconds > 0) AdvanceTo(Now() + microseconds);
}

// From 1000000, with a timer due at 1000300 that returns 1000600 and then a negative value,
// AdvanceTo(1000700) fires it at both times, each with now set to its due time, and ends at
// 1000700.
void VirtualClock::AdvanceTo(bigtime_t when) {
    State& s = *fState;
    std::lock_guard<std::mutex> lock(s.lock);
    while (!s.due.empty() && s.due.begin()->first.first <= when) {
        auto first = s.due.begin();
        auto key = first->first;
        ClockTimer* timer = first->second;
        s.due.erase(first);
        s.keys.erase(timer);
        // A timer added with a due time already past fires at the present time; time does not step
        // back.
        if (key.first > s.now) s.now = key.first;
        bigtime_t next = timer->Fire(s.now);
        if (next < 0) continue;
        // The timer keeps its creation number, so it holds its place among ties, and a next time
        // in the past is raised to now.
        auto again = std::make_pair(std::max(next, s.now.load()), key.second);
        s.due[again] = timer;
        s.keys[timer] = again;
    }
    if (when > s.now) s.now = when;
}

// The timer must not be registered already, since keys holds one key per timer. AdvanceTo holds
// this lock during Fire, so neither this nor RemoveTimer may be called from inside Fire.
void VirtualClock::AddTimer(const std::shared_ptr<State>& state, ClockTimer* timer, bigtime_t due) {
    std::lock_guard<std::mutex> lock(state->lock);
    auto key = std::make_pair(due, state->nextOrder++);
    state->due[key] = timer;
    state->keys[timer] = key;
}

void VirtualClock::RemoveTimer(const std::shared_ptr<State>& state, ClockTimer* timer) {
    std::lock_guard<std::mutex> lock(state->lock);
    auto it = state->keys.find(timer);
    if (it == state->keys.end()) return;
    state->due.erase(it->second);
    state->keys.erase(it);
}

} // namespace BPrivate
