// The lock-order checker: legal nestings pass, an inverted one stops the program naming both
// locks and both places.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/Looper.h"
#include "support/LockOrder.h"

#ifdef POUDRELLE_LOCK_ORDER

namespace {

using BPrivate::lock_order_acquire;
using BPrivate::lock_order_held;
using BPrivate::lock_order_release;

// A lock that is nothing but its rank: the checker's bookkeeping without any waiting.
struct Ranked {
    lock_rank rank;
    const char* name;
    void Take(BPrivate::lock_site where = BPrivate::lock_site::current()) {
        lock_order_acquire(this, rank, name, where);
    }
    void Give() { lock_order_release(this); }
};

std::string site(int line) {
    return std::string("lock_order_test.cpp:") + std::to_string(line);
}

} // namespace

// A lock of a program's own, between the kit's pictures and its glyph cache.
constexpr BPrivate::lock_class kProgramLock{BPrivate::program_lock_rank(50), "program's",
                                            BPrivate::B_LOCK_NOT_REENTRANT};
constexpr BPrivate::lock_class kPeerLock{BPrivate::program_lock_rank(60), "peer",
                                         BPrivate::B_LOCK_PEERS_IN_ANY_ORDER};

struct ProgramLock {
    const BPrivate::lock_class& kind;
    const char* name;
    void Take(BPrivate::lock_site where = BPrivate::lock_site::current()) {
        lock_order_acquire(this, kind, name, where);
    }
    void Give() { lock_order_release(this); }
};

TEST(LockOrder, EveryLegalNestingPasses) {
    // Every kit rank in its order on one thread, outermost first, a program's lock in its range.
    Ranked chain[] = {{B_LOCK_RANK_APPLICATION, "app"}, {B_LOCK_RANK_WINDOW, "main"},
                      {B_LOCK_RANK_KIT_WINDOW, "menu"}, {B_LOCK_RANK_ALERT_WINDOW, "alert"},
                      {B_LOCK_RANK_BITMAP, "picture"},  {B_LOCK_RANK_INNER_BITMAP, "cached"}};
    Ranked glyphs{B_LOCK_RANK_GLYPH_CACHE, "glyphs"};
    ProgramLock program{kProgramLock, "mine"};
    for (Ranked& r : chain)
        r.Take();
    program.Take();
    glyphs.Take();
    for (Ranked& r : chain)
        EXPECT_EQ(lock_order_held(&r), 1) << r.name;
    EXPECT_EQ(lock_order_held(&program), 1);
    // Taking again a re-entrant lock already held is no new order.
    chain[1].Take();
    EXPECT_EQ(lock_order_held(&chain[1]), 2);
    chain[1].Give();
    glyphs.Give();
    program.Give();
    for (auto it = std::rbegin(chain); it != std::rend(chain); ++it)
        it->Give();
    for (Ranked& r : chain)
        EXPECT_EQ(lock_order_held(&r), 0) << r.name;

    // Two peers of one rank nest either way.
    ProgramLock a{kPeerLock, "a"}, b{kPeerLock, "b"};
    a.Take();
    b.Take();
    b.Give();
    a.Give();
    b.Take();
    a.Take();
    a.Give();
    b.Give();
}

struct Inversion {
    lock_rank outer, inner;
};

class LockOrderDeath : public ::testing::TestWithParam<Inversion> {};

TEST_P(LockOrderDeath, AnInvertedPairStopsNamingBothSites) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Ranked held{GetParam().outer, "first"}, taken{GetParam().inner, "second"};
    int heldLine = __LINE__ + 2, takenLine = heldLine + 1;
    auto invert = [&] {
        held.Take();
        taken.Take();
    };
    std::string expected = "taking " + std::string(BPrivate::lock_rank_name(GetParam().inner)) +
                           " \"second\".* at .*" + site(takenLine) + " while holding " +
                           BPrivate::lock_rank_name(GetParam().outer) + " \"first\".* taken at .*" +
                           site(heldLine);
    EXPECT_DEATH(invert(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, LockOrderDeath,
    ::testing::Values(
        Inversion{B_LOCK_RANK_INNER_BITMAP, B_LOCK_RANK_BITMAP}, // a picture, then its bitmap
        Inversion{B_LOCK_RANK_WINDOW, B_LOCK_RANK_WINDOW},       // a second ordinary window
        Inversion{B_LOCK_RANK_KIT_WINDOW, B_LOCK_RANK_WINDOW}, // a menu waiting for the main window
        Inversion{B_LOCK_RANK_WINDOW, B_LOCK_RANK_APPLICATION}, // a window locking the application
        Inversion{B_LOCK_RANK_GLYPH_CACHE, B_LOCK_RANK_INNER_BITMAP},
        Inversion{B_LOCK_RANK_BITMAP, B_LOCK_RANK_KIT_WINDOW},
        Inversion{B_LOCK_RANK_BITMAP, B_LOCK_RANK_BITMAP})); // two pictures of no declared order

TEST(LockOrderDeathTest, AProgramsLocksNameTheirRanks) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ProgramLock mine{kProgramLock, "mine"};
    Ranked picture{B_LOCK_RANK_BITMAP, "picture"};
    // Not re-entrant: taken twice on one thread, it would wait for itself.
    EXPECT_DEATH(
        {
            mine.Take();
            mine.Take();
        },
        "taking program's \"mine\".* while holding program's \"mine\"");
    // Below the kit's pictures.
    EXPECT_DEATH(
        {
            mine.Take();
            picture.Take();
        },
        "taking bitmap \"picture\".* while holding program's \"mine\"");
    // Peers of different ranks keep the order.
    ProgramLock peer{kPeerLock, "peer"};
    EXPECT_DEATH(
        {
            peer.Take();
            mine.Take();
        },
        "taking program's \"mine\".* while holding peer \"peer\"");
}

TEST(LockOrderDeathTest, ALooperLockedInsideAnotherNamesBothLoopersAndBothCalls) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto* outer = new BLooper("outer");
    auto* inner = new BLooper("inner");
    int line = __LINE__ + 2;
    auto nest = [&] {
        outer->Lock();
        inner->Lock();
    };
    EXPECT_DEATH(nest(), "taking window \"inner\".* at .*" + site(line + 1) +
                             " while holding window \"outer\".* taken at .*" + site(line));
    // A kit window's looper may be locked inside an ordinary one, and a timed attempt is
    // never stopped (it cannot wait forever).
    inner->SetLockRank(B_LOCK_RANK_KIT_WINDOW);
    outer->Lock();
    inner->Lock();
    EXPECT_EQ(lock_order_held(inner), 1);
    inner->Unlock();
    outer->Unlock();
    inner->Lock();
    EXPECT_EQ(outer->LockWithTimeout(1000), B_OK);
    outer->Unlock();
    inner->Unlock();
    EXPECT_EQ(lock_order_held(outer), 0);
    EXPECT_EQ(lock_order_held(inner), 0);
    inner->Quit();
    outer->Quit();
}

// A window's thread waiting for another looper's lock that is not let go: it stops, naming
// the wait, the window's own lock and where the holder took the lock.
TEST(LockOrderDeathTest, AWindowWaitingLongForAnotherLoopersLockStopsNamingBothSites) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto stuck = [] {
        BPrivate::lock_wait_limit(50000);
        auto* panel = new BLooper("panel"); // a kit window: the order allows the wait
        panel->SetLockRank(B_LOCK_RANK_KIT_WINDOW);
        auto* window = new BLooper("waiter");
        window->Run();
        panel->Lock(); // never let go
        window->PostRequest([panel] { panel->Lock(); });
        snooze(5000000);
    };
    const int heldLine = __LINE__ - 4, waitLine = heldLine + 1;
    EXPECT_DEATH(stuck(), "waited more than 50 ms for kit window \"panel\".* at .*" +
                              site(waitLine) +
                              " while holding window \"waiter\" .* taken at .*Looper.cpp:"
                              "[0-9]+; it is held by thread [0-9]+, taken at .*" +
                              site(heldLine));
}

// Other threads may wait as long as it takes, and so may a window for a lock let go in time.
TEST(LockOrder, OnlyAWindowsLongWaitIsBounded) {
    const bigtime_t previous = BPrivate::lock_wait_limit(100000);
    auto* panel = new BLooper("panel");
    panel->SetLockRank(B_LOCK_RANK_KIT_WINDOW);
    panel->Lock();
    std::thread other([panel] {
        panel->Lock(); // no looper's thread: waits past the bound
        panel->Unlock();
    });
    snooze(200000);
    panel->Unlock();
    other.join();

    auto* window = new BLooper("waiter");
    window->Run();
    std::atomic<bool> done{false};
    panel->Lock();
    window->PostRequest([&] {
        panel->Lock();
        panel->Unlock();
        done = true;
    });
    snooze(20000);
    panel->Unlock();
    while (!done)
        snooze(1000);
    window->Lock();
    window->Quit();
    panel->Quit();
    BPrivate::lock_wait_limit(previous);
}

#else

TEST(LockOrder, CompiledAwayInReleaseBuilds) {
    GTEST_SKIP() << "NDEBUG build";
}

#endif
