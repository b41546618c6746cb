// The lock-order checker: legal nestings pass, an inverted one stops the program naming both
// locks and both places.
#include <gtest/gtest.h>

#include <string>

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

TEST(LockOrder, EveryLegalNestingOfTheProgramPasses) {
    // Every rank in its order on one thread, outermost first.
    Ranked chain[] = {{B_LOCK_RANK_APPLICATION, "app"},        {B_LOCK_RANK_WINDOW, "main"},
                      {B_LOCK_RANK_KIT_WINDOW, "menu"},        {B_LOCK_RANK_ALERT_WINDOW, "alert"},
                      {B_LOCK_RANK_BITMAP, "picture"},         {B_LOCK_RANK_INNER_BITMAP, "cached"},
                      {B_LOCK_RANK_DESTINATION_SOUND, "dest"}, {B_LOCK_RANK_SOURCE_SOUND, "source"},
                      {B_LOCK_RANK_GRAIN_TABLE, "grains"},     {B_LOCK_RANK_GLYPH_CACHE, "glyphs"}};
    for (Ranked& r : chain)
        r.Take();
    for (Ranked& r : chain)
        EXPECT_EQ(lock_order_held(&r), 1) << r.name;
    // Taking again a re-entrant lock already held is no new order.
    chain[1].Take();
    EXPECT_EQ(lock_order_held(&chain[1]), 2);
    chain[1].Give();
    for (auto it = std::rbegin(chain); it != std::rend(chain); ++it)
        it->Give();
    for (Ranked& r : chain)
        EXPECT_EQ(lock_order_held(&r), 0) << r.name;

    // Two sounds of undeclared role nest either way.
    Ranked a{B_LOCK_RANK_SOUND, "a"}, b{B_LOCK_RANK_SOUND, "b"};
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
        Inversion{B_LOCK_RANK_GRAIN_TABLE, B_LOCK_RANK_BITMAP}, // grains, then a picture
        Inversion{B_LOCK_RANK_SOURCE_SOUND,
                  B_LOCK_RANK_DESTINATION_SOUND},              // the renderer's pair reversed
        Inversion{B_LOCK_RANK_WINDOW, B_LOCK_RANK_WINDOW},     // a second ordinary window
        Inversion{B_LOCK_RANK_KIT_WINDOW, B_LOCK_RANK_WINDOW}, // a menu waiting for the main window
        Inversion{B_LOCK_RANK_WINDOW, B_LOCK_RANK_APPLICATION}, // a window locking the application
        Inversion{B_LOCK_RANK_GLYPH_CACHE, B_LOCK_RANK_GRAIN_TABLE},
        Inversion{B_LOCK_RANK_BITMAP, B_LOCK_RANK_KIT_WINDOW},
        Inversion{B_LOCK_RANK_BITMAP, B_LOCK_RANK_BITMAP})); // two pictures of no declared order

TEST(LockOrderDeathTest, TakingASoundTwiceOnOneThreadStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Ranked sound{B_LOCK_RANK_SOURCE_SOUND, "source"};
    EXPECT_DEATH(
        {
            sound.Take();
            sound.Take();
        },
        "taking source sound \"source\".* while holding source sound \"source\"");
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

#else

TEST(LockOrder, CompiledAwayInReleaseBuilds) {
    GTEST_SKIP() << "NDEBUG build";
}

#endif
