// The live re-mix: a worker keeps a playing destination equal to a full render of the
// pattern after every change, through SDL's disk driver, which records what was played.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/liveRender.h"
#include "audio/soundPlay.h"
#include "audio/soundWave.h"
#include "kernel/OS.h"
#include "synthesis/grainGroup.h"
#include "synthesis/granularRenderer.h"
#include "synthesis/history.h"
#include "synthesis/table.h"
#include "tests/support/DiskAudio.h"
#include "tests/support/FullRender.h"
#include "tests/synthesis/grains.h"

namespace {

class LiveRender : public ::testing::Test {
protected:
    soundWave source, destination;
    table pattern;
    soundPlay player;
    std::unique_ptr<liveRender> live;

    void SetUp() override {
        source.SetLockRank(kSourceSoundRank);
        destination.SetLockRank(kDestinationSoundRank);
        // A source with no zero sample, so that every frame a grain writes shows.
        ASSERT_TRUE(source.Set(30011, 44100, true));
        std::mt19937 noise(7);
        for (int32 i = 0; i < source.Length(); ++i)
            source.SampleL()[i] = int16(int(noise() % 30000) + 1000) * ((i / 97) % 2 ? 1 : -1);
        ASSERT_TRUE(destination.Set(44100, 44100, false));
        live = std::make_unique<liveRender>(pattern, source, destination, player);
    }
    void TearDown() override {
        live.reset();
        player.Stop();
    }

    // A full render of the pattern's clipped copy, as "Render !" would make it.
    std::pair<std::vector<int16>, std::vector<int16>> FullRender(bool headroom = false) {
        RenderedSound r = FullRenderOf(pattern, source.SampleL(), source.Length(),
                                       destination.Length(), headroom);
        return {r.left, r.right};
    }
    // Whether the destination holds a full render's bytes; says where not.
    ::testing::AssertionResult MatchesFullRender(bool headroom = false) {
        auto [l, r] = FullRender(headroom);
        destination.pas_touche();
        std::vector<int16> dl(destination.SampleL(), destination.SampleL() + l.size());
        std::vector<int16> dr(destination.SampleR(), destination.SampleR() + r.size());
        destination.touche();
        for (size_t i = 0; i < l.size(); ++i)
            if (dl[i] != l[i] || dr[i] != r[i])
                return ::testing::AssertionFailure()
                       << "frame " << i << ": (" << dl[i] << ", " << dr[i] << ") for (" << l[i]
                       << ", " << r[i] << ")";
        return ::testing::AssertionSuccess();
    }
    void Changed() {
        live->PatternChanged();
        live->Flush();
    }
    bool Silent() {
        destination.pas_touche();
        bool silent = true;
        for (int32 i = 0; i < destination.Length() && silent; ++i)
            silent = destination.SampleL()[i] == 0 && destination.SampleR()[i] == 0;
        destination.touche();
        return silent;
    }
    static off_t Recorded() { return DiskAudio::Recorded(); }
};

float Uniform(std::mt19937& r, float lo, float hi) {
    return lo + (hi - lo) * float(r() % 100000) / 100000.0f;
}

} // namespace

// Each kind of edit the editor makes, drawn at random, some reaching beyond the plane:
// after every one the destination is a full render's, byte for byte.
TEST_F(LiveRender, EveryEditLeavesTheDestinationAFullRender) {
    patternHistory history(pattern);
    player.Play(&destination, 0);
    std::mt19937 r(2024);
    auto randomGrain = [&](grainNode* g, float length) {
        g->destStart = Uniform(r, -0.1f, 1.0f);
        g->destEnd = g->destStart + Uniform(r, 0.001f, length);
        g->srcStart = Uniform(r, -0.1f, 1.1f);
        g->srcEnd = Uniform(r, -0.1f, 1.1f);
        g->volume = Uniform(r, 0.1f, 2.5f);
        g->pan = Uniform(r, 0, 1);
        g->windowed = r() % 2;
    };
    auto count = [&] { return Count(pattern); };
    for (int step = 0; step < 120; ++step) {
        int kind = int(r() % 8);
        SCOPED_TRACE("step " + std::to_string(step) + ", kind " + std::to_string(kind));
        if (kind == 6) {
            history.Undo();
        } else if (kind == 7) {
            history.Redo();
        } else {
            history.Begin(historyStep::kChange);
            table::Locker lock(pattern);
            size_t n = count();
            if (kind == 0 || (n == 0 && kind != 5)) { // a line
                if (pattern.AddNode()) randomGrain(pattern.Selection(), 0.3f);
            } else if (kind == 1) { // an end point dragged
                pattern.SelectAt(r() % n);
                pattern.Selection()->destEnd += Uniform(r, -0.05f, 0.05f);
                pattern.Selection()->srcEnd += Uniform(r, -0.05f, 0.05f);
                pattern.Touched();
            } else if (kind == 2) { // a spray pass
                for (int i = 0; i < 12; ++i)
                    if (pattern.AddNode()) randomGrain(pattern.Selection(), 0.02f);
            } else if (kind == 3) { // an eraser pass
                for (int i = 0; i < 3 && count() > 0; ++i) {
                    pattern.SelectAt(r() % count());
                    pattern.RemoveSelection();
                }
            } else if (kind == 4) { // a Properties change
                pattern.SelectAt(r() % n);
                pattern.Selection()->volume = Uniform(r, 0, 3);
                pattern.Selection()->pan = Uniform(r, 0, 1);
                pattern.Touched();
            } else { // "Grains cleanup"
                pattern.Clip();
            }
        }
        if (kind < 6) history.Commit();
        Changed();
        ASSERT_TRUE(MatchesFullRender());
    }
    EXPECT_GT(live->Mixes(), 60u);
}

// While a mix waits for the destination, many changes come: they make one more mix, which
// misses none of them.
TEST_F(LiveRender, ChangesDuringAMixAreMergedIntoOne) {
    player.Play(&destination, 0);
    Append(pattern, {0.1f, 0.1f, 0.9f, 0.8f});
    Changed();
    uint64 before = live->Mixes();
    destination.pas_touche(); // the worker's next mix waits here
    live->PatternChanged();
    snooze(20000);
    for (int i = 0; i < 50; ++i) {
        Append(pattern, {0.02f * float(i), 0.5f, 0.02f * float(i) + 0.01f, 0.52f, 0.8f, 0.3f, 1});
        live->PatternChanged();
    }
    destination.touche();
    live->Flush();
    EXPECT_LE(live->Mixes() - before, 2u);
    EXPECT_GE(live->Mixes() - before, 1u);
    EXPECT_TRUE(MatchesFullRender());
}

// Nothing is mixed while the destination is not played, or played with live rendering off,
// or while another sound plays; what changed meanwhile is in the next mix once it plays.
TEST_F(LiveRender, MixesOnlyWhileTheDestinationPlaysAndItIsOn) {
    Append(pattern, {0.0f, 0.0f, 1.0f, 1.0f});
    Changed();
    EXPECT_EQ(live->Mixes(), 0u);
    EXPECT_TRUE(Silent());

    player.Play(&source, 0);
    Changed();
    EXPECT_EQ(live->Mixes(), 0u);
    player.Stop();

    player.Play(&destination, 0);
    live->SetEnabled(false);
    Append(pattern, {0.2f, 0.9f, 0.6f, 0.1f});
    Changed();
    EXPECT_EQ(live->Mixes(), 0u);
    EXPECT_TRUE(Silent());

    live->SetEnabled(true);
    Changed();
    EXPECT_EQ(live->Mixes(), 1u);
    EXPECT_TRUE(MatchesFullRender());
}

// Another writer of the destination (a full render, a whole-sound command) or a new source:
// the next mix covers the whole destination, and the result is a full render again.
TEST_F(LiveRender, AnotherWriterMakesTheNextMixWhole) {
    std::vector<liveRender::Mixed> mixes;
    live->SetOnMixed([&](const liveRender::Mixed& m) { mixes.push_back(m); });
    player.Play(&destination, 0);
    Append(pattern, {0.0f, 0.0f, 1.0f, 1.0f, 0.4f});
    Changed();
    Append(pattern, {0.5f, 0.2f, 0.6f, 0.3f});
    Changed();
    ASSERT_EQ(mixes.size(), 2u);
    EXPECT_EQ(mixes[0].first, 0); // nothing known yet: all of it
    EXPECT_EQ(mixes[0].last, 44099);
    EXPECT_GE(mixes[1].first, 22049 - 3); // the new grain's frames only
    EXPECT_LE(mixes[1].last, 26459 + 3);

    destination.Normalize();
    Changed(); // the pattern has not changed, the destination has
    ASSERT_EQ(mixes.size(), 3u);
    EXPECT_EQ(mixes[2].last - mixes[2].first, 44099);
    EXPECT_TRUE(MatchesFullRender());

    source.pas_touche();
    source.SampleL()[100] = 12345;
    source.Revise();
    source.touche();
    Changed();
    EXPECT_TRUE(MatchesFullRender());

    Changed(); // nothing changed at all: nothing mixed
    EXPECT_EQ(mixes.size(), 4u);
}

// With the headroom, a change anywhere may change the scale of the whole mix: every mix is a
// whole render with the headroom, and reports its scale.
TEST_F(LiveRender, WithHeadroomEveryMixIsAWholeScaledRender) {
    std::vector<liveRender::Mixed> mixes;
    live->SetOnMixed([&](const liveRender::Mixed& m) { mixes.push_back(m); });
    live->SetHeadroom(true);
    player.Play(&destination, 0);
    for (int i = 0; i < 4; ++i) {
        Append(pattern, {0.1f, 0.0f, 0.9f, 0.9f, 2.0f, 0.5f}); // loud enough to clip
        Changed();
        ASSERT_TRUE(MatchesFullRender(true)) << i;
    }
    ASSERT_EQ(mixes.size(), 4u);
    EXPECT_EQ(mixes.back().first, 0);
    EXPECT_EQ(mixes.back().last, 44099);
    EXPECT_LT(mixes.back().stats.scale, 1.0);
    EXPECT_FALSE(MatchesFullRender(false));
}

// What the audio thread played: the loop after the change's is the new mix, the one
// before the old.
TEST_F(LiveRender, TheLoopsNextPassPlaysTheChange) {
    ASSERT_TRUE(destination.Set(9000, 44100, false));
    Append(pattern, {0.0f, 0.0f, 1.0f, 1.0f});
    auto first = FullRender();
    destination.pas_touche();
    std::copy(first.first.begin(), first.first.end(), destination.SampleL());
    std::copy(first.second.begin(), first.second.end(), destination.SampleR());
    destination.touche();
    const off_t start = Recorded();
    player.Play(&destination, 0);
    ASSERT_TRUE(DiskAudio::WaitFor(start, 3 * 9000));
    Append(pattern, {0.3f, 0.5f, 0.7f, 0.9f, 2.0f, 0.1f});
    Changed();
    // Frames played before the change's; the device may have had two buffers queued.
    const size_t before = DiskAudio::Played(start).size() / 2;
    ASSERT_TRUE(DiskAudio::WaitFor(start, before + 4 * 9000 + 2 * 4096));
    const off_t end = Recorded(); // after the Stop the device records silence
    player.Stop();
    auto second = FullRender();

    // Playback begins with frame 0, the first that is not silent.
    const std::vector<float> floats = DiskAudio::Played(start, end);
    auto loopIs = [&](size_t loop, const std::pair<std::vector<int16>, std::vector<int16>>& s) {
        for (size_t i = 0; i < 9000; ++i) {
            size_t at = 2 * (loop * 9000 + i);
            if (floats[at] != float(s.second[i]) / 32768 ||
                floats[at + 1] != float(s.first[i]) / 32768)
                return false;
        }
        return true;
    };
    size_t loopsBefore = before / 9000 - 1;
    size_t lastLoop = floats.size() / 2 / 9000 - 1;
    ASSERT_GT(lastLoop, loopsBefore + 2);
    EXPECT_TRUE(loopIs(0, first));
    EXPECT_TRUE(loopIs(loopsBefore - 1, first));
    EXPECT_FALSE(loopIs(lastLoop, first));
    EXPECT_TRUE(loopIs(lastLoop, second));
}

// Changes mixed from the sums kept of the destination, not from the whole pattern: large
// groups moved (on two threads), a clean-up undone and redone, grains pushed across the
// destination's ends, and volumes whose sums leave 16 bits, then 32 (where the sums are kept
// wider) and come back; a change of every grain is mixed whole, which costs less. After each
// the destination is a full render's.
TEST_F(LiveRender, ChangesOfManyGrainsAreMixedFromTheSumsExactly) {
    patternHistory history(pattern);
    std::vector<liveRender::Mixed> mixes;
    live->SetOnMixed([&](const liveRender::Mixed& m) { mixes.push_back(m); });
    live->SetThreads(2);
    player.Play(&destination, 0);
    std::mt19937 r(99);
    for (int i = 0; i < 600; ++i) {
        const float x = Uniform(r, -0.1f, 1.0f), length = Uniform(r, 0.0002f, 0.3f);
        const float y = Uniform(r, 0, 1);
        Append(pattern, {x, y, x + length, y + Uniform(r, -0.3f, 0.3f), Uniform(r, 0.1f, 1.5f),
                         Uniform(r, 0, 1), uint8(r() % 2)});
    }
    Changed();
    ASSERT_TRUE(MatchesFullRender());
    auto pick = [&](int every) {
        table::Locker lock(pattern);
        pattern.NotePicked();
        int k = 0;
        for (grainNode* g = pattern.Root(); g; g = g->next)
            g->picked = k++ % every == 0;
    };
    auto setVolume = [&](size_t at, float volume) {
        table::Locker lock(pattern);
        grainNode* g = pattern.Root();
        for (size_t k = 0; k < at; ++k)
            g = g->next;
        g->volume = volume;
        pattern.Touched();
    };
    // As a group drag moves it (the group reaches past the plane, so it is moved here).
    auto shift = [&](float dx, float dy) {
        table::Locker lock(pattern);
        for (grainNode* g = pattern.Root(); g; g = g->next)
            if (g->picked) g->destStart += dx, g->destEnd += dx, g->srcStart += dy, g->srcEnd += dy;
        pattern.Touched();
    };
    struct Edit {
        const char* what;
        std::function<void()> edit;
        bool whole = false;
    };
    const Edit edits[] = {
        {"half the grains moved",
         [&] {
             pick(2);
             shift(0.01f, 0.02f);
         }},
        {"and back", [&] { shift(-0.01f, -0.02f); }},
        {"a third pushed over the start",
         [&] {
             pick(3);
             shift(-0.2f, 0);
         }},
        {"and over the end", [&] { shift(0.5f, 0); }},
        {"and back", [&] { shift(-0.3f, 0); }},
        {"a clean-up",
         [&] {
             pattern.DropGroup();
             history.Begin(historyStep::kCleanUp);
             pattern.Clip();
             history.Commit();
         }},
        {"undone", [&] { history.Undo(); }},
        {"redone", [&] { history.Redo(); }},
        {"a grain beyond 16 bits", [&] { setVolume(10, 40.0f); }},
        {"beyond 32 bits", [&] { setVolume(20, 3.0e5f); }},
        {"a second there", [&] { setVolume(30, -2.0e5f); }},
        {"back within 32 bits", [&] { setVolume(20, 1.0f); }},
        {"and the other", [&] { setVolume(30, 0.5f); }},
        {"every grain's volume",
         [&] {
             pick(1);
             grainGroup::AddVolume(pattern, -0.05f);
         },
         true},
        {"a small group moved within the plane",
         [&] {
             table::Locker lock(pattern);
             pattern.DropGroup();
             pattern.NotePicked();
             int k = 0;
             for (grainNode* g = pattern.Root(); g; g = g->next, ++k)
                 g->picked = k % 5 == 0 && g->destStart > 0.1f && g->destEnd < 0.8f;
             grainGroup::Move(pattern, 0.05f, 0);
         }},
    };
    for (const auto& [what, edit, whole] : edits) {
        const size_t before = mixes.size();
        edit();
        Changed();
        ASSERT_TRUE(MatchesFullRender()) << what;
        ASSERT_EQ(mixes.size(), before + 1) << what;
        EXPECT_EQ(mixes.back().whole, whole) << what;
    }
}

namespace {

// A cloud over the whole destination and a small grain to edit, from 0.5 to 0.52 of it.
void Cloud(table& pattern) {
    std::mt19937 r(5);
    for (int i = 0; i < 200; ++i) {
        const float x = Uniform(r, 0, 0.95f), y = Uniform(r, 0, 0.9f);
        Append(pattern, {x, y, x + Uniform(r, 0.01f, 0.05f), y + 0.05f, Uniform(r, 0.1f, 0.6f),
                         Uniform(r, 0, 1), uint8(r() % 2)});
    }
    Append(pattern, {0.5f, 0.3f, 0.52f, 0.35f, 0.5f, 0.5f, 1});
}

// The small grain's volume changed: frames 22049 .. 22930 of a 44100-frame destination.
void EditLast(table& pattern) {
    table::Locker lock(pattern);
    grainNode* g = pattern.Root();
    while (g->next)
        g = g->next;
    g->volume = g->volume == 0.5f ? 0.9f : 0.5f;
    pattern.Touched();
}

} // namespace

// Another writer, then a preparation: the first edit after it mixes only its grain's frames
// where the destination was the sums' already (a full render), and stores every frame from the
// sums where it was not. A preparation while the destination is not played, or with live
// rendering off, builds nothing. The preparation itself never writes the destination.
TEST_F(LiveRender, APreparationMakesTheFirstEditAfterAnotherWriterCostItsSpan) {
    std::vector<liveRender::Mixed> mixes;
    live->SetOnMixed([&](const liveRender::Mixed& m) { mixes.push_back(m); });
    Cloud(pattern);
    auto renderAll = [&] { // as "Render !" writes the destination
        auto [l, r] = FullRender();
        destination.pas_touche();
        std::copy(l.begin(), l.end(), destination.SampleL());
        std::copy(r.begin(), r.end(), destination.SampleR());
        destination.Revise();
        destination.touche();
    };
    enum Expect { kSpan, kEveryFrame, kWhole };
    struct Case {
        const char* what;
        std::function<void()> write;
        Expect first;
    };
    const Case cases[] = {
        {"a full render", renderAll, kSpan},
        {"a full render before playing",
         [&] {
             player.Stop();
             renderAll();
             live->Prepare();
             live->Flush();
             player.Play(&destination, 0);
         },
         kSpan},
        {"a whole-sound command", [&] { destination.Normalize(); }, kEveryFrame},
        {"a new source",
         [&] {
             source.pas_touche();
             for (int32 i = 0; i < 15000; ++i)
                 source.SampleL()[i] = int16(-source.SampleL()[i]);
             source.Revise();
             source.touche();
         },
         kEveryFrame},
        {"a full render, prepared while not playing",
         [&] {
             renderAll();
             player.Stop();
             live->Prepare();
             live->Flush();
             player.Play(&destination, 0);
             live->SetEnabled(false);
             live->Prepare();
             live->Flush();
             live->SetEnabled(true);
         },
         kWhole},
    };
    player.Play(&destination, 0);
    for (const auto& [what, write, first] : cases) {
        SCOPED_TRACE(what);
        write();
        auto samples = [&] {
            destination.pas_touche();
            std::vector<int16> lr(destination.SampleL(), destination.SampleL() + 44100);
            lr.insert(lr.end(), destination.SampleR(), destination.SampleR() + 44100);
            destination.touche();
            return lr;
        };
        const std::vector<int16> written = samples();
        const uint64 mixesBefore = live->Mixes();
        if (first != kWhole) {
            live->Prepare();
            live->Flush();
        }
        EXPECT_EQ(live->Mixes(), mixesBefore);
        EXPECT_EQ(samples(), written);

        EditLast(pattern);
        Changed();
        ASSERT_EQ(live->Mixes(), mixesBefore + 1);
        const liveRender::Mixed& m = mixes.back();
        EXPECT_EQ(m.whole, first == kWhole);
        if (first == kSpan) {
            EXPECT_GE(m.first, 22049 - 3);
            EXPECT_LE(m.last, 22930 + 3);
        } else {
            EXPECT_EQ(m.first, 0);
            EXPECT_EQ(m.last, 44099);
        }
        ASSERT_TRUE(MatchesFullRender());
        EditLast(pattern); // and the next edit costs its span in every case
        Changed();
        EXPECT_FALSE(mixes.back().whole);
        EXPECT_GE(mixes.back().first, 22049 - 3);
        EXPECT_LE(mixes.back().last, 22930 + 3);
        ASSERT_TRUE(MatchesFullRender());
    }
}

// An edit while the preparation runs is mixed after it: one that comes once the preparation has
// copied the pattern (it waits for the destination), and one that comes before the copy, which
// the preparation then takes in without writing it.
TEST_F(LiveRender, AnEditDuringThePreparationIsNotLost) {
    std::vector<liveRender::Mixed> mixes;
    live->SetOnMixed([&](const liveRender::Mixed& m) { mixes.push_back(m); });
    Cloud(pattern);
    player.Play(&destination, 0);
    Changed();
    for (bool beforeTheCopy : {false, true}) {
        SCOPED_TRACE(beforeTheCopy ? "before the copy" : "after the copy");
        destination.Normalize(); // written by another: the sums are not the destination's
        const uint64 before = live->Mixes();
        if (beforeTheCopy) {
            table::Locker lock(pattern); // the preparation waits to copy the pattern
            live->Prepare();
            snooze(20000);
            EditLast(pattern);
            live->PatternChanged();
        } else {
            destination.pas_touche(); // the preparation waits here, the pattern copied
            live->Prepare();
            snooze(20000);
            EditLast(pattern);
            live->PatternChanged();
            destination.touche();
        }
        live->Flush();
        EXPECT_EQ(live->Mixes(), before + 1);
        EXPECT_FALSE(mixes.back().whole);
        EXPECT_TRUE(MatchesFullRender());
    }
}
