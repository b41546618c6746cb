// Kernel services: counting semaphores, threads, time.
// All functions may be called from any thread.
#pragma once

#include "support/SupportDefs.h"

typedef int32 sem_id;
typedef int32 thread_id;
typedef status_t (*thread_func)(void* data);

enum { B_OS_NAME_LENGTH = 32 };
enum {
    B_LOW_PRIORITY = 5,
    B_NORMAL_PRIORITY = 10,
    B_DISPLAY_PRIORITY = 15,
    B_REAL_TIME_PRIORITY = 120
};
enum { B_RELATIVE_TIMEOUT = 0x8, B_ABSOLUTE_TIMEOUT = 0x10 };
const bigtime_t B_INFINITE_TIMEOUT = INT64_MAX;

// A semaphore counts: acquiring takes one unit and blocks while the count is zero. It has no
// owner, so a thread that already took the last unit blocks if it asks again.
sem_id create_sem(int32 count, const char* name);
status_t delete_sem(sem_id sem); // wakes every waiter with B_BAD_SEM_ID
status_t acquire_sem(sem_id sem);
status_t acquire_sem_etc(sem_id sem, int32 count, uint32 flags, bigtime_t timeout);
status_t release_sem(sem_id sem);
status_t release_sem_etc(sem_id sem, int32 count, uint32 flags);
status_t get_sem_count(sem_id sem, int32* count);

// Threads start suspended: spawn_thread, then resume_thread.
thread_id spawn_thread(thread_func func, const char* name, int32 priority, void* data);
status_t resume_thread(thread_id thread);
status_t wait_for_thread(thread_id thread, status_t* exitValue);
thread_id find_thread(const char* name); // NULL: the calling thread's id

// Both go through the clock of kernel/Clock.h: the machine's, or a test's virtual clock.
status_t snooze(bigtime_t microseconds);
bigtime_t system_time(); // microseconds on a monotonic clock
