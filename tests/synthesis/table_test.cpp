/*
 * Checks the linked list of grains that a table holds, together with its selection, its model
 * grain, its lock, its change count and its index by time. A typical test puts grains in with Fill
 * or Append, runs one operation, and reads the list back through Grains, Count or a walk from
 * Root. Appending also selects the new grain, so several tests act on the selection without
 * calling Select first. The later tests compare what Covering returns with a plain walk of the
 * same grains, before and after edits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <random>
#include <thread>
#include <tuple>

#include "grains.h"
#include "synthesis/grainGroup.h"
#include "synthesis/history.h"
#include "synthesis/table.h"

namespace {

// The tolerance absorbs float rounding where a cut computes a new end point. Volume, pan and
// windowed are not compared.
void ExpectSeg(const Seg& got, const Seg& want, const char* what) {
    EXPECT_NEAR(got.x0, want.x0, 1e-6) << what;
    EXPECT_NEAR(got.y0, want.y0, 1e-6) << what;
    EXPECT_NEAR(got.x1, want.x1, 1e-6) << what;
    EXPECT_NEAR(got.y1, want.y1, 1e-6) << what;
}

// Three grains side by side; Select at the middle of one of them hits it.
std::vector<Seg> ThreeSideBySide() {
    // The x ranges leave gaps of 0.1, so the points (0.1, 0.5), (0.4, 0.5) and (0.7, 0.5) each lie
    // on one line and inside no other grain's box.
    return {{0.0f, 0, 0.2f, 1}, {0.3f, 0, 0.5f, 1}, {0.6f, 0, 0.8f, 1}};
}

} // namespace

// The model exists while Root is null: it is kept apart from the list and is not counted among the
// grains.
TEST(Table, NewTableIsEmptyWithTheModelDefaults) {
    table t;
    EXPECT_EQ(t.Root(), nullptr);
    EXPECT_EQ(t.Selection(), nullptr);
    grainNode* m = t.Modele();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->volume, 1.0f);
    EXPECT_EQ(m->pan, 0.5f);
    EXPECT_EQ(m->duration, 0.5f);
    EXPECT_EQ(m->ratio, 1.0f);
    EXPECT_EQ(m->windowed, 0);
}

// The second call must leave Root alone and link the new node behind the first; only the selection
// moves on.
TEST(Table, AddNodeAppendsAndSelects) {
    table t;
    ASSERT_TRUE(t.AddNode());
    grainNode* first = t.Selection();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(t.Root(), first);
    EXPECT_EQ(first->next, nullptr);
    ASSERT_TRUE(t.AddNode());
    grainNode* second = t.Selection();
    EXPECT_NE(second, first);
    EXPECT_EQ(t.Root(), first);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(second->next, nullptr);
}

// Removing each position of a three-grain list, then appending: the new grain must follow
// the right tail.
TEST(Table, RemoveSelectionKeepsHeadAndTail) {
    // Removing grain 0 tests that the head moves on, grain 1 that its neighbours are joined, and
    // grain 2 that the tail steps back. The grain appended at 0.9 would be missing from the walk
    // if the tail still pointed at the removed node.
    struct Case {
        int remove;
        std::vector<float> left; // x0 of the grains left, then of the appended one
    } cases[] = {
        {0, {0.3f, 0.6f, 0.9f}},
        {1, {0.0f, 0.6f, 0.9f}},
        {2, {0.0f, 0.3f, 0.9f}},
    };
    for (const Case& c : cases) {
        table t;
        Fill(t, ThreeSideBySide());
        // Copies the element, since the vector it comes from is a temporary that ends with this
        // statement.
        Seg target = ThreeSideBySide()[c.remove];
        // For grain 1 this is x = (0.3 + 0.5) / 2 = 0.4, the middle of its line.
        t.Select((target.x0 + target.x1) / 2, 0.5f);
        ASSERT_NE(t.Selection(), nullptr) << c.remove;
        t.RemoveSelection();
        EXPECT_EQ(t.Selection(), nullptr);
        Append(t, {0.9f, 0, 1, 1});
        std::vector<Seg> got = Grains(t);
        ASSERT_EQ(got.size(), c.left.size()) << c.remove;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].x0, c.left[i]) << c.remove;
    }
}

TEST(Table, RemovingTheOnlyGrainEmptiesTheList) {
    table t;
    Append(t, {0, 0, 1, 1});
    // Append left its grain selected, so no Select is needed before removing it.
    t.RemoveSelection();
    EXPECT_EQ(t.Root(), nullptr);
    EXPECT_EQ(t.Selection(), nullptr);
    t.RemoveSelection(); // nothing selected: harmless
    Append(t, {0.5f, 0, 1, 1});
    ASSERT_EQ(Count(t), 1u);
    // After the list has been emptied, the next grain must become the head again as well as the
    // selection.
    EXPECT_EQ(t.Root(), t.Selection());
}

TEST(Table, OperationsOnAnEmptyTableAreHarmless) {
    table t;
    t.DeSelect();
    t.RemoveSelection();
    t.Select(0.5f, 0.5f);
    t.CleanUp();
    t.Clip();
    t.Extermination();
    EXPECT_EQ(t.Root(), nullptr);
    EXPECT_EQ(t.Selection(), nullptr);
}

// The append at the end shows that the list can be used again after being emptied, with no link
// left to the grains that went.
TEST(Table, ExterminationKeepsTheModel) {
    table t;
    t.Modele()->volume = 0.25f;
    Fill(t, ThreeSideBySide());
    t.Extermination();
    EXPECT_EQ(t.Root(), nullptr);
    EXPECT_EQ(t.Selection(), nullptr);
    EXPECT_EQ(t.Modele()->volume, 0.25f);
    Append(t, {0, 0, 1, 1});
    EXPECT_EQ(Count(t), 1u);
}

TEST(Table, CleanUpRemovesGrainsBelowTheMinimumExtent) {
    // Both extents must reach 0.0004, so one short side is enough to remove a grain: the first
    // case spans only 0.0001 in x, the second only 0.00039 in y, however long the other side is.
    struct Case {
        Seg seg;
        bool stays;
    } cases[] = {
        {{0.2f, 0.5f, 0.2001f, 0.9f}, false},  // nearly vertical
        {{0.2f, 0.5f, 0.8f, 0.50039f}, false}, // nearly horizontal
        {{0.2f, 0.5f, 0.8f, 0.9f}, true},
        {{0.8f, 0.9f, 0.2f, 0.5f}, true},     // drawn backwards: extent, not sign
        {{0.0f, 0.0f, 0.0004f, 1.0f}, false}, // float 0.0004 is just below the limit
        {{0.0f, 0.0f, std::nextafter(0.0004f, 1.0f), 1.0f}, true},
        {{0.3f, 0.3f, 0.3f, 0.3f}, false},
    };
    for (const Case& c : cases) {
        table t;
        Append(t, c.seg);
        t.CleanUp();
        EXPECT_EQ(Count(t), c.stays ? 1u : 0u)
            << c.seg.x0 << "," << c.seg.y0 << " " << c.seg.x1 << "," << c.seg.y1;
        // Append had selected the grain, so this shows that CleanUp clears the selection even when
        // the grain stays.
        EXPECT_EQ(t.Selection(), nullptr);
    }
}

// Alternating good and degenerate grains, many of them: order and tail survive one pass.
TEST(Table, CleanUpOfAMixedLongListKeepsOrderAndTail) {
    table t;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        float x = float(i) / n;
        // Grains 1, 4, 7 and so on are good. The head is therefore degenerate, and two degenerate
        // grains in a row lie between good ones, so unlinking must cope with runs. The others have
        // no extent in x.
        bool good = i % 3 == 1;
        Append(t, {x, 0, good ? x + 0.5f : x, 1});
    }
    t.CleanUp();
    std::vector<Seg> got = Grains(t);
    // The good indices run from 1 to 199999 in steps of 3, which makes 200001 / 3 = 66667 grains.
    ASSERT_EQ(got.size(), size_t((n + 1) / 3));
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i].x0, float(3 * i + 1) / n);
    // Counting one more grain proves that the tail is still linked to the list after the pass.
    Append(t, {0.1f, 0.1f, 0.9f, 0.9f});
    EXPECT_EQ(Count(t), got.size() + 1);
    // Some hit is enough here: kept grains that start near x = 0.25 also pass close to this point.
    t.Select(0.5f, 0.5f);
    EXPECT_NE(t.Selection(), nullptr);
}

TEST(Table, SelectFindsTheNearestLineInsideItsBox) {
    // The hit limit lies between the two squared distances shown. For the line to (1, 0.8), the
    // gap at x = 0.5 is 0.1, giving 0.01 / 1.64 ≈ 0.0061, a hit; for the line to (1, 0.6) it is
    // 0.2, giving 0.04 / 1.36 ≈ 0.029, a miss. The box needs x0 < x < x1, so a grain drawn right
    // to left is missed even at its middle, while a falling one can be hit.
    struct Case {
        std::vector<Seg> grains;
        float x, y;
        int hit; // index in grains, -1 for none
    } cases[] = {
        {{{0, 0, 1, 1}}, 0.5f, 0.5f, 0},               // on the line
        {{{0, 0, 1, 0.8f}}, 0.5f, 0.5f, 0},            // d² ≈ 0.0061
        {{{0, 0, 1, 0.6f}}, 0.5f, 0.5f, -1},           // d² ≈ 0.029
        {{{0, 0.6f, 1, 1}}, 0.5f, 0.5f, -1},           // outside its y range
        {{{0.8f, 0.2f, 0.3f, 0.6f}}, 0.55f, 0.4f, -1}, // drawn right to left
        {{{0, 1, 1, 0}}, 0.5f, 0.5f, 0},               // falling grain
        {{{0, 0, 1, 1}}, 0.0f, 0.0f, -1},              // box is open: end points miss
        // Equal distances (exact in binary): the earlier grain wins, in either order.
        {{{0, 0.125f, 1, 0.625f}, {0, 0.25f, 1, 0.75f}}, 0.5f, 0.4375f, 0},
        {{{0, 0.25f, 1, 0.75f}, {0, 0.125f, 1, 0.625f}}, 0.5f, 0.4375f, 0},
        {{{0, 0, 1, 0.8f}, {0, 0.1f, 1, 0.9f}}, 0.5f, 0.5f, 1}, // nearer one wins
    };
    for (const Case& c : cases) {
        table t;
        Fill(t, c.grains);
        // Node addresses are kept so that the hit is checked by identity, which tells apart grains
        // at equal distance.
        std::vector<grainNode*> nodes;
        for (grainNode* g = t.Root(); g; g = g->next)
            nodes.push_back(g);
        t.Select(c.x, c.y);
        EXPECT_EQ(t.Selection(), c.hit < 0 ? nullptr : nodes[c.hit])
            << c.grains[0].x0 << "," << c.grains[0].y0 << " " << c.grains[0].x1 << ","
            << c.grains[0].y1 << " at " << c.x << "," << c.y;
    }
}

TEST(Table, SelectThatMissesClearsTheSelection) {
    table t;
    Append(t, {0, 0, 1, 1});
    ASSERT_NE(t.Selection(), nullptr);
    // The point is inside the grain's box but far from its diagonal: the squared distance is 0.8²
    // / 2 = 0.32.
    t.Select(0.9f, 0.1f);
    EXPECT_EQ(t.Selection(), nullptr);
}

TEST(Table, ClipCutsGrainsToTheUnitSquareAlongTheirLine) {
    // Cuts move along the line, so the slope stays. The grain from (0.5, 0.5) to (0.6, -3) reaches
    // y = 0 after 0.5 / 3.5 = 1/7 of its way, at x = 0.5 + 0.1 / 7 = 0.5142857. What is left must
    // still have extent, so a grain that meets the square in a single point is dropped.
    struct Case {
        Seg in;
        bool stays;
        Seg out;
    } cases[] = {
        {{-0.5f, 0, 0.5f, 1}, true, {0, 0.5f, 0.5f, 1}},
        {{0.5f, 0.5f, 1.5f, 1.5f}, true, {0.5f, 0.5f, 1, 1}},
        {{1.2f, 0.1f, 1.6f, 0.3f}, false, {}},
        {{0.1f, -1, 0.3f, 1}, true, {0.2f, 0, 0.3f, 1}},
        {{0.2f, 0.2f, 0.8f, 0.8f}, true, {0.2f, 0.2f, 0.8f, 0.8f}},
        {{0.5f, 1.5f, 1.5f, 0.5f}, false, {}}, // only touches the corner (1, 1)
        {{-0.6f, 0.5f, -0.2f, 0.7f}, false, {}},
        {{0.5f, 0.5f, 0.6f, -3.0f}, true, {0.5f, 0.5f, 0.5142857f, 0}},
        {{0.2f, 0.2f, 1.0f, 1.0f}, true, {0.2f, 0.2f, 1.0f, 1.0f}}, // exactly 1: unchanged
    };
    for (const Case& c : cases) {
        table t;
        Append(t, c.in);
        t.Clip();
        EXPECT_EQ(t.Selection(), nullptr);
        std::vector<Seg> got = Grains(t);
        ASSERT_EQ(got.size(), c.stays ? 1u : 0u) << c.in.x0 << "," << c.in.y0;
        if (c.stays) ExpectSeg(got[0], c.out, "clipped grain");
    }
}

TEST(Table, ClipKeepsEveryGrainInsideWithTheMinimumExtent) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> any(-2.0f, 3.0f);
    table t;
    for (int i = 0; i < 5000; ++i)
        Append(t, {any(rng), any(rng), any(rng), any(rng)});
    t.Clip();
    EXPECT_EQ(t.Selection(), nullptr);
    std::vector<Seg> got = Grains(t);
    // Both ends fall inside the square with a chance of 1 in 625, about 8 grains in 5000, so
    // passing 100 needs grains that were cut and kept.
    EXPECT_GT(got.size(), 100u);
    for (const Seg& g : got) {
        for (float v : {g.x0, g.y0, g.x1, g.y1}) {
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 1.0f);
        }
        // The difference is taken in double, where it is not rounded to float, so a grain right at
        // the limit is judged correctly.
        ASSERT_GE(std::fabs(double(g.x1) - g.x0), 0.0004);
        ASSERT_GE(std::fabs(double(g.y1) - g.y0), 0.0004);
    }
}

TEST(Table, ClipDropsTheSelectionEvenWhenTheGrainSurvives) {
    table t;
    Append(t, {0.2f, 0.2f, 0.8f, 0.8f});
    ASSERT_NE(t.Selection(), nullptr);
    t.Clip();
    EXPECT_EQ(t.Selection(), nullptr);
    EXPECT_EQ(Count(t), 1u);
}

TEST(Table, WindowedByteIsKeptAsWritten) {
    table t;
    Append(t, {0.2f, 0.2f, 0.8f, 0.8f, 1, 0.5f, 7});
    // Clip must carry the byte through unchanged, not reduce it to 0 or 1.
    t.Clip();
    EXPECT_EQ(Grains(t)[0].windowed, 7);
}

// Writers append, edit, hit-test, remove and clip while a reader walks the list, all under
// the table's lock; ThreadSanitizer checks that nothing is touched outside it.
TEST(Table, LockSerialisesConcurrentWritersAndReaders) {
    table t;
    std::atomic<bool> stop{false};
    auto writer = [&](unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(-0.2f, 1.2f);
        for (int i = 0; i < 2000; ++i) {
            {
                // AddNode and the writes through Selection share one locked section. Otherwise
                // another writer could change the selection or remove the node between them. The
                // braces end the lock before the switch, and a failed AddNode gives it up through
                // continue.
                table::Locker lock(t);
                if (!t.AddNode()) continue;
                grainNode* g = t.Selection();
                g->destStart = u(rng);
                g->srcStart = u(rng);
                // Every grain runs left to right in x, which the bounds check at the end of the
                // test relies on.
                g->destEnd = g->destStart + 0.1f;
                g->srcEnd = u(rng);
                g->volume = t.Modele()->volume;
                g->pan = t.Modele()->pan;
            }
            switch (i % 7) {
            case 1:
                // The lock is not held across these two calls, so another writer may select its
                // own new grain in between. Which grain goes is therefore open; the reader checks
                // only that the list stays consistent.
                t.Select(u(rng), u(rng));
                t.RemoveSelection();
                break;
            case 3:
                t.CleanUp();
                break;
            case 5:
                t.Clip();
                break;
            default:
                break;
            }
        }
    };
    std::thread reader([&] {
        while (!stop) {
            table::Locker lock(t);
            grainNode* last = nullptr;
            for (grainNode* g = t.Root(); g; g = g->next)
                last = g;
            // The walk stopped on a null link, so this second read differs only if a writer linked
            // a grain while the reader held the lock.
            if (last) {
                EXPECT_EQ(last->next, nullptr);
            }
            // A selection must be a node of the list; one left pointing at a removed grain would
            // not be found by the walk.
            grainNode* s = t.Selection();
            if (s) {
                bool found = false;
                for (grainNode* g = t.Root(); g && !found; g = g->next)
                    found = g == s;
                EXPECT_TRUE(found);
            }
        }
    });
    std::thread w1(writer, 1), w2(writer, 2), w3(writer, 3);
    w1.join();
    w2.join();
    w3.join();
    // The reader loops until stop is set, so this has to come before its join, and after the
    // writers' joins so that it reads for as long as they write.
    stop = true;
    reader.join();
    // Each writer's last Clip is at i = 1993, so grains added after that may still reach outside
    // the square.
    t.Clip();
    for (const Seg& g : Grains(t)) {
        ASSERT_GE(g.x0, 0.0f);
        ASSERT_LE(g.x1, 1.0f);
    }
}

// A grain made from the model at a point runs along the model's slope; a copy appended
// keeps every field but its link, and the derivation gives back the slope it was made with.
TEST(Table, ModelGrainsAtAPointAreAppendedAsMadeAndDeriveTheirSlope) {
    table t;
    Fill(t, {{0.1f, 0.1f, 0.2f, 0.2f}});
    {
        table::Locker lock(t);
        grainNode* m = t.Modele();
        // The negative ratio makes the source position fall as time rises, at twice the rate.
        m->volume = 0.25f, m->pan = 0.75f, m->ratio = -2;
    }
    // For length 0.5 the end is x = 0.3 + 0.5 = 0.8 and y = 0.4 - 2 * 0.5 = -0.6, which is not cut
    // to the plane. Length 0 ends where it starts.
    struct Case {
        float length;
        float endX, endY;
    } cases[] = {{0.5f, 0.8f, -0.6f}, {0, 0.3f, 0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        table::Locker lock(t);
        grainNode g = t.ModelGrainAt(0.3f, 0.4f, c.length);
        // Set on the copy and not on the model, so finding it on the appended node shows that the
        // field was copied.
        g.windowed = 1;
        ASSERT_TRUE(t.AddGrain(g));
        grainNode* added = t.Selection();
        EXPECT_EQ(added->next, nullptr);
        EXPECT_EQ(added->destStart, 0.3f);
        EXPECT_EQ(added->srcStart, 0.4f);
        EXPECT_FLOAT_EQ(added->destEnd, c.endX);
        EXPECT_FLOAT_EQ(added->srcEnd, c.endY);
        EXPECT_EQ(added->volume, 0.25f);
        EXPECT_EQ(added->pan, 0.75f);
        EXPECT_EQ(added->windowed, 1);
        // Without extent in time there is no slope: the grain keeps the ratio it had (none).
        EXPECT_EQ(t.DeriveSelection(), c.length != 0);
        EXPECT_FLOAT_EQ(added->duration, c.length);
        // The slope comes back from the end points: (-0.6 - 0.4) / (0.8 - 0.3) = -2.
        EXPECT_FLOAT_EQ(added->ratio, c.length != 0 ? -2.0f : 0.0f);
    }
    EXPECT_EQ(Count(t), 3u);
}

// Every way the pattern changes counts a change, so whatever is kept beside it (the index by
// time, a live mix) sees it; and the index then finds the grains a walk of the list finds.
TEST(Table, EveryChangeIsCountedAndTheIndexFollowsIt) {
    using Edit = std::pair<const char*, std::function<void(table&, patternHistory&)>>;
    // Each edit runs on a fresh table with the same four grains. A new way of changing the pattern
    // belongs in this list, or nothing here checks that it is counted.
    const Edit edits[] = {
        {"AddNode", [](table& t, patternHistory&) { t.AddNode(); }},
        {"AddGrain",
         [](table& t, patternHistory&) {
             Append(t, {0.4f, 0, 0.45f, 1});
         }},
        {"RemoveSelection",
         [](table& t, patternHistory&) {
             t.SelectAt(1);
             t.RemoveSelection();
         }},
        {"Extermination", [](table& t, patternHistory&) { t.Extermination(); }},
        {"CleanUp", [](table& t, patternHistory&) { t.CleanUp(); }},
        {"Clip", [](table& t, patternHistory&) { t.Clip(); }},
        {"RemovePicked", [](table& t, patternHistory&) { t.RemovePicked(); }},
        {"Splice",
         [](table& t, patternHistory&) {
             // The empty braces zero the fields not set below, so the grain starts at y = 0 and
             // has no link.
             grainNode g{};
             g.destStart = 0.35f, g.destEnd = 0.36f, g.srcEnd = 1;
             t.Splice(0, 1, &g, 1);
         }},
        {"DeriveSelection",
         [](table& t, patternHistory&) {
             t.SelectAt(0);
             t.DeriveSelection();
         }},
        {"Move", [](table& t, patternHistory&) { grainGroup::Move(t, 0.1f, 0); }},
        {"AddVolume", [](table& t, patternHistory&) { grainGroup::AddVolume(t, -0.1f); }},
        {"AddPan", [](table& t, patternHistory&) { grainGroup::AddPan(t, 0.1f); }},
        {"ScaleDuration", [](table& t, patternHistory&) { grainGroup::ScaleDuration(t, 2); }},
        {"ScaleSpeed", [](table& t, patternHistory&) { grainGroup::ScaleSpeed(t, 0.5f); }},
        {"Reverse", [](table& t, patternHistory&) { grainGroup::Reverse(t); }},
        {"AlignStart", [](table& t, patternHistory&) { grainGroup::AlignStart(t); }},
        {"SpreadInTime", [](table& t, patternHistory&) { grainGroup::SpreadInTime(t); }},
        {"Duplicate", [](table& t, patternHistory&) { grainGroup::Duplicate(t, 0.05f, 0); }},
        {"Paste",
         [](table& t, patternHistory&) { grainGroup::Paste(t, grainGroup::Copy(t), 0.3f); }},
        {"Delete", [](table& t, patternHistory&) { grainGroup::Delete(t); }},
        {"Undo, Redo",
         [](table& t, patternHistory& h) {
             h.Begin(historyStep::kCleanUp);
             t.Clip();
             h.Commit();
             // Clip has already raised the count above the caller's baseline, so Undo and Redo
             // each need a baseline of their own to show that they count too.
             const uint64 cut = t.Changes();
             h.Undo();
             EXPECT_GT(t.Changes(), cut) << "Undo";
             const uint64 undone = t.Changes();
             h.Redo();
             EXPECT_GT(t.Changes(), undone) << "Redo";
         }},
    };
    // Both ends of the span are inclusive, and max and min put the grain's ends in order, so
    // reversed grains are found as well.
    auto walked = [](table& t, float from, float to) {
        std::vector<Seg> out;
        for (const Seg& g : Grains(t))
            if (std::max(g.x0, g.x1) >= from && std::min(g.x0, g.x1) <= to) out.push_back(g);
        return out;
    };
    for (const auto& [what, edit] : edits) {
        table t;
        // Off the plane, degenerate, spanning it, and picked.
        Fill(t, {{-0.2f, 0.1f, 0.3f, 0.6f},
                 {0.5f, 0.5f, 0.50001f, 0.9f},
                 {0.0f, 0.0f, 1.0f, 1.0f},
                 {0.6f, 0.2f, 0.7f, 0.1f}});
        {
            table::Locker lock(t);
            t.NotePicked();
            int k = 0;
            // The third grain, the one spanning the plane, stays unpicked, so the group edits meet
            // a pattern with both kinds.
            for (grainNode* g = t.Root(); g; g = g->next, ++k)
                g->picked = k != 2;
        }
        patternHistory history(t);
        std::vector<grainNode> found;
        // Without this query the index would first be built after the edit, and one that failed to
        // follow changes would still pass.
        t.Covering(0.3, 0.5, &found); // the index is built before the edit
        // Read after the picking and the first query, so that a rise can come only from the edit.
        const uint64 before = t.Changes();
        edit(t, history);
        EXPECT_GT(t.Changes(), before) << what;
        for (float from : {0.0f, 0.3f, 0.55f, 0.9f}) {
            found.clear();
            t.Covering(from, from + 0.1f, &found);
            const std::vector<Seg> want = walked(t, from, from + 0.1f);
            ASSERT_EQ(found.size(), want.size()) << what << " at " << from;
            // Order does not matter: with the sizes equal, it is enough that each grain found
            // matches a walked one in both x ends and its y start.
            for (const grainNode& g : found)
                EXPECT_TRUE(std::any_of(want.begin(), want.end(), [&](const Seg& w) {
                    return w.x0 == g.destStart && w.x1 == g.destEnd && w.y0 == g.srcStart;
                })) << what;
        }
    }
}

// On a pattern large enough to spread over many buckets, with grains before, across and
// beyond the plane, infinite or reversed in x and of no length, a span anywhere (off the
// plane, of one point, reversed, the whole of it) finds the grains a walk of the list finds.
TEST(Table, TheIndexFindsWhatAWalkFinds) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> u(-0.2f, 1.2f);
    std::vector<Seg> pattern;
    for (int i = 0; i < 5000; ++i) {
        // One grain in a hundred may be long, up to 1.2; the others are at most 0.014 long. Every
        // third is then stored with its x ends swapped.
        const float x = u(rng), len = i % 100 == 0 ? u(rng) : 0.01f * (u(rng) + 0.2f);
        pattern.push_back(i % 3 ? Seg{x, 0.5f, x + len, 0.6f} : Seg{x + len, 0.5f, x, 0.6f});
    }
    const float inf = INFINITY;
    // The zero-length grains sit at 0.25 and on both edges of the plane, where the one-point spans
    // below must find them. The grain with a NaN end must never be found.
    for (Seg g : {Seg{-inf, 0, 0.5f, 1}, Seg{0.5f, 0, inf, 1}, Seg{-inf, 0, inf, 1},
                  Seg{0.25f, 0, 0.25f, 1}, Seg{1.0f, 0, 1.0f, 1}, Seg{0.0f, 0, 0.0f, 1},
                  Seg{NAN, 0, 0.5f, 1}})
        pattern.push_back(g);
    table t;
    Fill(t, pattern);
    // The span -1 to -0.5 lies left of all finite grains, so it meets just the two that start at
    // minus infinity. The reversed span 0.6 to 0.4 must find nothing.
    std::vector<std::pair<double, double>> spans = {{0, 1}, {-1, -0.5}, {1.5, 2},   {0.25, 0.25},
                                                    {1, 1}, {0, 0},     {0.6, 0.4}, {-inf, inf}};
    for (int i = 0; i < 40; ++i) {
        const double from = u(rng);
        spans.push_back({from, from + 0.02 * (u(rng) + 0.2)});
    }
    auto key = [](float x0, float x1, float y0) { return std::tuple(x0, x1, y0); };
    for (const auto& [from, to] : spans) {
        std::vector<std::tuple<float, float, float>> want, got;
        // A reversed span needs its own test: a grain from 0 to 1 would pass both comparisons for
        // 0.6 to 0.4. NaN is excluded by name because std::max and std::min return either operand,
        // depending on their order, when one is NaN.
        for (const Seg& g : pattern)
            if (from <= to && !std::isnan(g.x0) && !std::isnan(g.x1) &&
                std::max(g.x0, g.x1) >= from && std::min(g.x0, g.x1) <= to)
                want.push_back(key(g.x0, g.x1, g.y0));
        std::vector<grainNode> found;
        t.Covering(from, to, &found);
        for (const grainNode& g : found)
            got.push_back(key(g.destStart, g.destEnd, g.srcStart));
        // Sorting removes any difference in order while keeping duplicates, so a grain returned
        // twice or left out makes the lists unequal.
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << from << ".." << to;
    }
}
