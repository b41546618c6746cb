/*
 * Builds counting semaphores and threads on the C++ standard library, and takes time from the
 * clock functions. Ids are keys into two global tables, each with its own lock. A call copies the
 * shared_ptr out of the table, releases the table lock and only then blocks on the object's own
 * mutex, so one waiter does not hold up calls on other ids, and the object survives being erased
 * from its table meanwhile.
 */
#include "kernel/OS.h"

#include "kernel/Clock.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct Semaphore {
    std::mutex mutex;
    std::condition_variable changed;
    int32 count;
    // Waiters hold their own reference and do not see the table entry go; this flag tells them.
    bool deleted = false;
    explicit Semaphore(int32 c) : count(c) {}
};

std::mutex gSemTableLock;
std::map<sem_id, std::shared_ptr<Semaphore>> gSems;
sem_id gNextSem = 1;

std::shared_ptr<Semaphore> lookup(sem_id id) {
    std::lock_guard<std::mutex> lock(gSemTableLock);
    auto it = gSems.find(id);
    return it == gSems.end() ? nullptr : it->second;
}

struct ThreadRecord {
    thread_func func;
    void* data;
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool done = false;
    status_t exitValue = B_OK;
};

std::mutex gThreadTableLock;
std::map<thread_id, std::shared_ptr<ThreadRecord>> gThreads;
thread_id gNextThread = 1;
// 0 means that no id has been assigned yet; real ids start at 1.
thread_local thread_id tCurrentThread = 0;

} // namespace

sem_id create_sem(int32 count, const char*) {
    if (count < 0) return B_BAD_VALUE;
    std::lock_guard<std::mutex> lock(gSemTableLock);
    sem_id id = gNextSem++;
    gSems[id] = std::make_shared<Semaphore>(count);
    return id;
}

// The entry leaves the table first, so new callers get B_BAD_SEM_ID, and then the threads already
// waiting are woken to find deleted set.
status_t delete_sem(sem_id id) {
    std::shared_ptr<Semaphore> sem;
    {
        std::lock_guard<std::mutex> lock(gSemTableLock);
        auto it = gSems.find(id);
        if (it == gSems.end()) return B_BAD_SEM_ID;
        sem = it->second;
        gSems.erase(it);
    }
    std::lock_guard<std::mutex> lock(sem->mutex);
    sem->deleted = true;
    sem->changed.notify_all();
    return B_OK;
}

status_t acquire_sem(sem_id id) {
    return acquire_sem_etc(id, 1, 0, B_INFINITE_TIMEOUT);
}

// Takes all the units at once or none: with a count of 2, a request for 3 waits without touching
// the 2 until a release brings the count to at least 3.
status_t acquire_sem_etc(sem_id id, int32 count, uint32 flags, bigtime_t timeout) {
    std::shared_ptr<Semaphore> sem = lookup(id);
    if (!sem) return B_BAD_SEM_ID;
    if (count < 1) return B_BAD_VALUE;
    std::unique_lock<std::mutex> lock(sem->mutex);
    auto ready = [&] { return sem->deleted || sem->count >= count; };
    if (!(flags & (B_RELATIVE_TIMEOUT | B_ABSOLUTE_TIMEOUT)) || timeout == B_INFINITE_TIMEOUT) {
        sem->changed.wait(lock, ready);
    } else {
        // An absolute timeout becomes the time left: at system_time 1000000, a timeout of 1000500
        // waits 500 microseconds. A deadline already past gives zero or less.
        bigtime_t relative = (flags & B_ABSOLUTE_TIMEOUT) ? timeout - system_time() : timeout;
        // A timeout of exactly 0 is a poll and answers B_WOULD_BLOCK; other expired timeouts
        // answer B_TIMED_OUT. Units that are available are taken even when the deadline has
        // passed.
        if (relative <= 0 && !ready()) return timeout == 0 ? B_WOULD_BLOCK : B_TIMED_OUT;
        if (!sem->changed.wait_for(lock, std::chrono::microseconds(relative > 0 ? relative : 0),
                                   ready))
            return B_TIMED_OUT;
    }
    // Deletion also ends the wait, and it wins even if enough units are left.
    if (sem->deleted) return B_BAD_SEM_ID;
    sem->count -= count;
    return B_OK;
}

status_t release_sem(sem_id id) {
    return release_sem_etc(id, 1, 0);
}

status_t release_sem_etc(sem_id id, int32 count, uint32) {
    std::shared_ptr<Semaphore> sem = lookup(id);
    if (!sem) return B_BAD_SEM_ID;
    if (count < 1) return B_BAD_VALUE;
    std::lock_guard<std::mutex> lock(sem->mutex);
    sem->count += count;
    // Wakes all waiters, because they may ask for different counts: a single wake-up could go to
    // one that needs more than there is while another could proceed.
    sem->changed.notify_all();
    return B_OK;
}

status_t get_sem_count(sem_id id, int32* count) {
    std::shared_ptr<Semaphore> sem = lookup(id);
    if (!sem || !count) return B_BAD_SEM_ID;
    std::lock_guard<std::mutex> lock(sem->mutex);
    *count = sem->count;
    return B_OK;
}

// The name, stack size and priority arguments are ignored. The underlying thread starts at once
// but blocks until started is set, which is how it appears suspended. The lambda holds its own
// reference to the record, so the record outlives its removal from the table.
thread_id spawn_thread(thread_func func, const char*, int32, void* data) {
    if (!func) return B_BAD_VALUE;
    auto record = std::make_shared<ThreadRecord>();
    record->func = func;
    record->data = data;
    thread_id id;
    {
        std::lock_guard<std::mutex> lock(gThreadTableLock);
        id = gNextThread++;
        gThreads[id] = record;
    }
    // Detached: a thread nobody waits for must not abort the process when it exits.
    std::thread([record, id] {
        tCurrentThread = id;
        {
            std::unique_lock<std::mutex> lock(record->mutex);
            record->changed.wait(lock, [&] { return record->started; });
        }
        status_t result = record->func(record->data);
        std::lock_guard<std::mutex> lock(record->mutex);
        record->exitValue = result;
        record->done = true;
        record->changed.notify_all();
    }).detach();
    return id;
}

// Setting started again on a running or finished thread changes nothing. The flag is kept in the
// record, so a resume that comes before the new thread reaches its wait is not lost.
status_t resume_thread(thread_id id) {
    std::shared_ptr<ThreadRecord> record;
    {
        std::lock_guard<std::mutex> lock(gThreadTableLock);
        auto it = gThreads.find(id);
        if (it == gThreads.end()) return B_BAD_THREAD_ID;
        record = it->second;
    }
    std::lock_guard<std::mutex> lock(record->mutex);
    record->started = true;
    record->changed.notify_all();
    return B_OK;
}

// Erasing the entry makes the wait a one-time claim: a later call with the same id gets
// B_BAD_THREAD_ID, while this one goes on with its own reference.
status_t wait_for_thread(thread_id id, status_t* exitValue) {
    std::shared_ptr<ThreadRecord> record;
    {
        std::lock_guard<std::mutex> lock(gThreadTableLock);
        auto it = gThreads.find(id);
        if (it == gThreads.end()) return B_BAD_THREAD_ID;
        record = it->second;
        gThreads.erase(it);
    }
    if (id == tCurrentThread) return B_NOT_ALLOWED;
    std::unique_lock<std::mutex> lock(record->mutex);
    record->started = true; // waiting for a thread that was never resumed starts it
    record->changed.notify_all();
    // Started and done share one condition variable, so the predicate tells the end of the thread
    // from the wake-up sent just above.
    record->changed.wait(lock, [&] { return record->done; });
    if (exitValue) *exitValue = record->exitValue;
    return B_OK;
}

thread_id find_thread(const char* name) {
    if (name) return B_NAME_NOT_FOUND;
    if (tCurrentThread == 0) {
        // Threads the kit did not spawn (the main thread) get an id of their own on first use.
        std::lock_guard<std::mutex> lock(gThreadTableLock);
        tCurrentThread = gNextThread++;
    }
    return tCurrentThread;
}

status_t snooze(bigtime_t microseconds) {
    if (BPrivate::virtual_snooze(microseconds))
        std::this_thread::yield();
    else
        BPrivate::real_snooze(microseconds);
    return B_OK;
}

bigtime_t system_time() {
    bigtime_t now;
    // The local is written only when virtual_time returns true, and it is read only then.
    return BPrivate::virtual_time(&now) ? now : BPrivate::real_time();
}
