// The sample buffer: silence, the whole-sound operations, the buffer lock, the alert form
// and the string table.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/Looper.h"
#include "app/utils.h"
#include "audio/soundWave.h"
#include "interface/Alert.h"
#include "kernel/OS.h"
#include "synthesis/table.h"

namespace {

// An empty right makes a mono sound. Otherwise both vectors need the same length, because the
// sound is sized from left alone. A failed ASSERT_TRUE ends this helper but not the test that
// called it.
void Fill(soundWave& w, const std::vector<int16>& left, const std::vector<int16>& right = {}) {
    ASSERT_TRUE(w.Set(long(left.size()), 44100, right.empty()));
    for (size_t i = 0; i < left.size(); ++i)
        w.SampleL()[i] = left[i];
    for (size_t i = 0; i < right.size(); ++i)
        w.SampleR()[i] = right[i];
}

std::vector<int16> Left(const soundWave& w) {
    return {w.SampleL(), w.SampleL() + w.Length()};
}
std::vector<int16> Right(const soundWave& w) {
    return {w.SampleR(), w.SampleR() + w.Length()};
}

} // namespace

TEST(SoundWave, SetGivesSilenceInBothArrays) {
    soundWave w;
    EXPECT_EQ(w.Length(), 0);
    ASSERT_TRUE(w.Set(44100, 44100, true));
    EXPECT_EQ(w.Length(), 44100);
    EXPECT_EQ(w.SampleRate(), 44100);
    EXPECT_TRUE(w.IsMono());
    EXPECT_EQ(Left(w), std::vector<int16>(44100, 0));
    EXPECT_EQ(Right(w), std::vector<int16>(44100, 0));
    ASSERT_TRUE(w.Set(3, 22050, false));
    EXPECT_FALSE(w.IsMono());
    EXPECT_EQ(w.SampleRate(), 22050);
    ASSERT_TRUE(w.Set(0, 44100, false));
    EXPECT_EQ(w.Length(), 0);
}

TEST(SoundWave, SetOutOfRangeKeepsTheSound) {
    soundWave w;
    Fill(w, {1, 2, 3});
    EXPECT_FALSE(w.Set(-1, 44100, false));
    // The addition is done in long, so it needs a long wider than 32 bits; the result is one past
    // the largest int32 length.
    EXPECT_FALSE(w.Set(long(INT32_MAX) + 1, 44100, false));
    EXPECT_EQ(Left(w), (std::vector<int16>{1, 2, 3}));
    EXPECT_TRUE(w.IsMono());
}

// The sums 3, -3, 65534 and -65536 halve to 1, -1, 32767 and -32768. The second pair tells
// truncation from rounding down, which would give -2; the last two would overflow if the sum were
// held in 16 bits.
TEST(SoundWave, ToMonoAveragesTowardZeroAndKeepsSampleR) {
    soundWave w;
    Fill(w, {1, -1, 32767, -32768}, {2, -2, 32767, -32768});
    w.ToMono();
    EXPECT_TRUE(w.IsMono());
    EXPECT_EQ(Left(w), (std::vector<int16>{1, -1, 32767, -32768}));
    EXPECT_EQ(Right(w), (std::vector<int16>{2, -2, 32767, -32768}));
    w.ToMono(); // already mono: nothing changes
    EXPECT_EQ(Left(w), (std::vector<int16>{1, -1, 32767, -32768}));
}

TEST(SoundWave, ToStereoCopiesSampleL) {
    soundWave w;
    Fill(w, {5, -7, 9});
    w.ToStereo();
    EXPECT_FALSE(w.IsMono());
    EXPECT_EQ(Right(w), (std::vector<int16>{5, -7, 9}));
    w.SampleR()[0] = 42;
    w.ToStereo(); // already stereo: nothing changes
    EXPECT_EQ(w.SampleR(0), 42);
}

// A sample becomes the mean of itself and its successor, truncated toward zero, and the last one
// stays: {0, 10, 20, 31} gives 5, 15, 25 and 31. The mean has to use the successor's old value;
// with 20 already changed to 25, the second result would be 17 instead of 15.
TEST(SoundWave, InterpolateCases) {
    struct Case {
        std::vector<int16> in, out;
    } cases[] = {
        {{0, 10, 20, 31}, {5, 15, 25, 31}},
        {{-1, 0}, {0, 0}},
        {{32767, 32767, -32768}, {32767, 0, -32768}},
        {{7}, {7}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        soundWave w;
        Fill(w, c.in);
        w.Interpolate();
        EXPECT_EQ(Left(w), c.out);
    }
}

TEST(SoundWave, MonoOperationsLeaveSampleRAlone) {
    soundWave w;
    Fill(w, {100, 200}, {1000, 3000});
    w.ToMono(); // SampleR keeps 1000, 3000
    w.Interpolate();
    w.Normalize();
    EXPECT_EQ(Right(w), (std::vector<int16>{1000, 3000}));
}

TEST(SoundWave, NormalizeCases) {
    soundWave mono;
    Fill(mono, {16380, -8190, 1});
    mono.Normalize();
    EXPECT_EQ(Left(mono), (std::vector<int16>{32760, -16380, 2}));

    soundWave stereo;
    // Both channels share one gain, taken from the louder. The peak 8190 is in SampleR, so the
    // gain is 32760 / 8190 = 4 and 4095 becomes 16380; separate gains would shift the balance
    // between the sides.
    Fill(stereo, {4095, -1000}, {-8190, 3});
    stereo.Normalize();
    EXPECT_EQ(Left(stereo), (std::vector<int16>{16380, -4000}));
    EXPECT_EQ(Right(stereo), (std::vector<int16>{-32760, 12}));

    soundWave full;
    // The magnitude of -32768 does not fit in int16, so the peak has to be found in a wider type.
    // The gain is below 1 here and the sound gets quieter.
    Fill(full, {-32768, 32767, 3});
    full.Normalize();
    for (int16 x : Left(full))
        EXPECT_LE(std::abs(int(x)), 32760);
    EXPECT_EQ(full.SampleL(2), 2); // 3 * 32760 / 32768, truncated

    // A peak of 0 gives no usable gain, so silence has to come back as it was.
    soundWave silent;
    Fill(silent, {0, 0, 0});
    silent.Normalize();
    EXPECT_EQ(Left(silent), (std::vector<int16>{0, 0, 0}));
}

TEST(SoundWave, BlockedHolderProceedsAfterTouche) {
    soundWave w;
    ASSERT_TRUE(w.Set(10, 44100, true));
    w.pas_touche();
    std::atomic<bool> done{false};
    std::thread other([&] {
        w.Normalize(); // takes the lock itself
        done = true;
    });
    // Gives the other thread 50 ms to reach the lock. A thread slow to start leaves done false as
    // well, so a loaded machine does not fail the check that follows.
    snooze(50000);
    EXPECT_FALSE(done.load());
    // Has to come before join(): the other thread cannot finish while this one holds the buffer.
    w.touche();
    other.join();
    EXPECT_TRUE(done.load());
}

#ifdef POUDRELLE_LOCK_ORDER
// The renderer's order: destination, then source. Reversed, or the same sound taken twice
// (its semaphore has no owner), the checker stops the program.
TEST(SoundWaveDeathTest, BufferLocksOutOfTheRenderersOrderStop) {
    // In this style the child process runs the test program anew up to the dying statement,
    // instead of going on from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    soundWave destination, source;
    destination.SetLockRank(kDestinationSoundRank);
    source.SetLockRank(kSourceSoundRank);
    destination.pas_touche();
    source.pas_touche();
    source.touche();
    destination.touche();
    auto reversed = [&] {
        source.pas_touche();
        destination.pas_touche();
    };
    EXPECT_DEATH(reversed(), "taking destination sound .*sound_test.cpp:[0-9]+ while holding "
                             "source sound .*sound_test.cpp:[0-9]+");
    auto twice = [&] {
        destination.pas_touche();
        destination.pas_touche();
    };
    EXPECT_DEATH(twice(), "taking destination sound .* while holding destination sound");
}

// The program's order on one thread: destination, source, then the grains; two sounds of no
// declared role may be held together either way.
TEST(SoundWave, BufferLocksNestInTheProgramsOrder) {
    soundWave destination, source, a, b;
    destination.SetLockRank(kDestinationSoundRank);
    source.SetLockRank(kSourceSoundRank);
    table grains;
    destination.pas_touche();
    source.pas_touche();
    grains.Lock();
    grains.Unlock();
    source.touche();
    destination.touche();
    for (auto [first, second] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        first->pas_touche();
        second->pas_touche();
        second->touche();
        first->touche();
    }
}

// A window that waits for a sound a render holds, with its own lock held, freezes: the
// checker stops it, naming where the window took its lock and where the sound was taken.
TEST(SoundWaveDeathTest, AWindowWaitingOutAHeldSoundStopsNamingBothSites) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto frozen = [](bool timed) {
        // 50,000 microseconds, the "50 ms" of the expected message. The sleep of 5 s at the end
        // has to outlast this limit: if nothing has stopped the process by then, the lambda
        // returns and the death test fails.
        BPrivate::lock_wait_limit(50000);
        auto* destination = new soundWave;
        destination->SetLockRank(kDestinationSoundRank);
        // Keep the number of lines from here to heldLine unchanged: its __LINE__ - 11 has to give
        // the line of this call, which the message names as the place where the sound was taken.
        destination->pas_touche(); // the render, never done
        auto* window = new BLooper("Properties");
        window->Run();
        window->PostRequest([destination, timed] {
            if (timed)
                destination->pas_touche_within(2000000); // a limit past the bound is no excuse
            else
                destination->Set(10, 44100, true); // Stretch on the window's own thread
        });
        snooze(5000000);
    };
    const int heldLine = __LINE__ - 11;
    // One pattern serves both cases: Set() takes the lock inside the sound's own code, while the
    // timed wait is called from the lambda above, hence two possible file names for the waiting
    // place.
    const std::string expected = "waited more than 50 ms for destination sound \"sound\".* at "
                                 ".*(soundWave|sound_test).cpp:[0-9]+ while holding window "
                                 "\"Properties\" .* taken at .*Looper.cpp:[0-9]+; it is held "
                                 "by thread [0-9]+, taken at .*sound_test.cpp:" +
                                 std::to_string(heldLine);
    EXPECT_DEATH(frozen(false), expected);
    EXPECT_DEATH(frozen(true), expected);
}

// A window may wait for a sound that is let go in time, or give up within its own limit.
TEST(SoundWave, AWindowsShortWaitForASoundPasses) {
    // Raises the bound to 200 ms and keeps the old one, which is put back at the end because the
    // setting outlives this test.
    const bigtime_t previous = BPrivate::lock_wait_limit(200000);
    soundWave destination;
    destination.SetLockRank(kDestinationSoundRank);
    auto* window = new BLooper("Properties");
    window->Run();
    std::atomic<int> gaveUp{-1};
    std::atomic<bool> tried{false}, done{false};
    destination.pas_touche();
    window->PostRequest([&] {
        // Has to give up after its 10 ms: the main thread does not let go until tried is set,
        // which happens after this.
        gaveUp = destination.pas_touche_within(10000) ? 0 : 1;
        tried = true;
        destination.pas_touche(); // let go below
        destination.touche();
        done = true;
    });
    while (!tried)
        snooze(1000);
    // Time for the window to be waiting in its second pas_touche(). These 20 ms stay well under
    // the 200 ms bound, so the checker lets the wait pass.
    snooze(20000);
    destination.touche();
    // The request uses this test's locals by reference, so the function must not return before it
    // has finished.
    while (!done)
        snooze(1000);
    EXPECT_EQ(gaveUp, 1);
    window->Lock();
    window->Quit();
    BPrivate::lock_wait_limit(previous);
}
#endif

namespace {
std::vector<std::string> gAlerts;
int32 RecordAlert(const BAlert& alert) {
    gAlerts.push_back(std::string(alert.Title()) + "|" + alert.Text() + "|" + alert.ButtonLabel(0) +
                      "|" + std::to_string(alert.CountButtons()) + "|" +
                      std::to_string(int(alert.Type())));
    return 0;
}
} // namespace

TEST(SoundWave, WarnShowsTheWarningAlert) {
    gAlerts.clear();
    BPrivate::SetAlertHook(RecordAlert);
    soundWave w;
    w.Warn("Careful");
    // Cleared before the assertions, so that a failing ASSERT_EQ cannot leave the hook set for
    // later tests.
    BPrivate::SetAlertHook(nullptr);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "|Careful|missa ita est|1|" + std::to_string(int(B_WARNING_ALERT)));
}

TEST(StringTable, KnownIdsAndFallback) {
    EXPECT_STREQ(StringRC(kReady), "Ready");
    EXPECT_STREQ(StringRC(kBadChannels), "Bad channels number (neither mono, nor stereo).");
    EXPECT_STREQ(StringRC(kSampleNotSaved), "Couldn't save output file.");
    EXPECT_STREQ(StringRC(kTooLong), "This file is too long to be opened.");
    EXPECT_STREQ(StringRC(999), "(!) res not loaded");
    EXPECT_STREQ(StringRC(0xffffffffUL), "(!) res not loaded");
    EXPECT_EQ(StringRC(999), unknown);
}
