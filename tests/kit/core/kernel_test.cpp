/*
 * Checks counting semaphores and threads from kernel/OS.h with real blocking and waking. Most
 * steps sleep to let a second thread reach its wait and then read an atomic, so a slow start there
 * does not fail a correct kernel.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kernel/OS.h"

TEST(Semaphore, AHolderThatTakesItAgainBlocksUntilReleased) {
    sem_id sem = create_sem(1, "maman");
    ASSERT_GT(sem, 0);
    ASSERT_EQ(acquire_sem(sem), B_OK);
    EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 10000), B_TIMED_OUT);
    std::atomic<bool> proceeded{false};
    std::thread waiter([&] {
        acquire_sem(sem);
        proceeded = true;
        release_sem(sem);
    });
    snooze(30000);
    EXPECT_FALSE(proceeded);
    release_sem(sem);
    waiter.join();
    EXPECT_TRUE(proceeded);
    EXPECT_EQ(delete_sem(sem), B_OK);
    EXPECT_EQ(acquire_sem(sem), B_BAD_SEM_ID);
}

TEST(Semaphore, DeletingWakesWaiters) {
    sem_id sem = create_sem(0, "empty");
    std::atomic<status_t> result{B_OK};
    std::thread waiter([&] { result = acquire_sem(sem); });
    // Should the waiter not have blocked yet, its acquire then meets a deleted id, which gives the
    // same B_BAD_SEM_ID.
    snooze(20000);
    delete_sem(sem);
    waiter.join();
    EXPECT_EQ(result, B_BAD_SEM_ID);
}

TEST(Thread, SpawnResumeWaitGivesTheExitValue) {
    // The thread function captures nothing, so it reaches this counter only because it is static.
    static std::atomic<int> ran{0};
    static int five = 5;
    thread_id t = spawn_thread(
        [](void* data) -> status_t {
            ran = *static_cast<int*>(data);
            return 17;
        },
        "worker", B_NORMAL_PRIORITY, &five);
    snooze(10000);
    EXPECT_EQ(ran, 0); // suspended until resumed
    resume_thread(t);
    status_t exit = 0;
    EXPECT_EQ(wait_for_thread(t, &exit), B_OK);
    EXPECT_EQ(exit, 17);
    EXPECT_EQ(ran, 5);
}
