/*
 * Checks edits to a picked group of grains on small tables with known contents: picking, moving,
 * copying, pasting and relative changes, with undo. A test fills a table, picks through
 * grainGroup, applies an edit, then reads the list back as indices or segments, so expected
 * indices count from the head of the list. The picked marks and the table's selection are separate
 * states that the group calls keep in step, and both are checked. Several tests carry one table
 * from check to check, so statement order matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "grains.h"
#include "synthesis/grainGroup.h"
#include "synthesis/history.h"
#include "synthesis/patternFile.h"
#include "synthesis/table.h"

namespace {

using grainGroup::Box;

// Five grains: three in the lower left, one across the middle, one at the right.
const std::vector<Seg> kPlane = {
    {0.10f, 0.10f, 0.20f, 0.20f}, // 0
    {0.12f, 0.30f, 0.25f, 0.25f}, // 1 falls
    {0.05f, 0.35f, 0.30f, 0.40f}, // 2
    {0.40f, 0.20f, 0.60f, 0.80f}, // 3
    {0.80f, 0.50f, 0.90f, 0.60f}, // 4
};

std::vector<int> Picked(table& t) {
    table::Locker lock(t);
    std::vector<int> out;
    int i = 0;
    for (grainNode* g = t.Root(); g; g = g->next, ++i)
        if (g->picked) out.push_back(i);
    return out;
}

int SelectedIndex(table& t) {
    table::Locker lock(t);
    int i = 0;
    for (grainNode* g = t.Root(); g; g = g->next, ++i)
        if (g == t.Selection()) return i;
    return -1;
}

// An index past the end gives null, as the walk stops when g runs out. The lock is released on
// return, so the pointer holds just until something removes that grain.
grainNode* At(table& t, int index) {
    table::Locker lock(t);
    grainNode* g = t.Root();
    while (g && index-- > 0)
        g = g->next;
    return g;
}

class Group : public ::testing::Test {
protected:
    table t;
    patternHistory history{t};
    void SetUp() override {
        Fill(t, kPlane);
        t.DeSelect();
        history.MarkSaved();
    }
};

TEST_F(Group, RubberBandPicksEveryGrainWithAnEndPointInside) {
    // The cases run in order on one table: the sixth adds grain 4 to the grain 3 left by the
    // fifth, and the seventh adds an empty box to those two.
    const struct {
        Box box;
        bool add;
        std::vector<int> picked;
        int selected;
    } cases[] = {
        {{0.0f, 0.0f, 0.32f, 0.45f}, false, {0, 1, 2}, 2},
        {{0.10f, 0.10f, 0.10f, 0.10f}, false, {0}, 0}, // an end point on the edge counts
        {{0.25f, 0.25f, 0.45f, 0.30f}, false, {1}, 1}, // grain 1's end point
        {{0.45f, 0.0f, 0.55f, 1.0f}, false, {}, -1},   // across grain 3 but no end point
        {{0.55f, 0.75f, 0.95f, 0.85f}, false, {3}, 3},
        {{0.85f, 0.55f, 0.95f, 0.65f}, true, {3, 4}, 3}, // added; the selection stays
        {{2.0f, 2.0f, 3.0f, 3.0f}, true, {3, 4}, 3},
        {{2.0f, 2.0f, 3.0f, 3.0f}, false, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box.left << " " << c.box.top << " add " << c.add);
        // The return value is the size of the whole group, not of what this box caught: the sixth
        // case adds one grain and gives 2.
        EXPECT_EQ(grainGroup::PickInBox(t, c.box, c.add), c.picked.size());
        EXPECT_EQ(Picked(t), c.picked);
        EXPECT_EQ(SelectedIndex(t), c.selected);
    }
    // Picking is not an edit of the pattern.
    EXPECT_FALSE(history.Modified());
    EXPECT_EQ(EncodePattern(t), [] {
        table plain;
        Fill(plain, kPlane);
        return EncodePattern(plain);
    }());
}

TEST_F(Group, ShiftClickAllAndNone) {
    t.SelectAt(1);
    grainGroup::Toggle(t, At(t, 3)); // the selection joins, then the clicked grain
    EXPECT_EQ(Picked(t), (std::vector<int>{1, 3}));
    EXPECT_EQ(SelectedIndex(t), 3);
    grainGroup::Toggle(t, At(t, 4));
    grainGroup::Toggle(t, At(t, 4)); // leaves; the selection goes to the last picked grain
    EXPECT_EQ(Picked(t), (std::vector<int>{1, 3}));
    EXPECT_EQ(SelectedIndex(t), 3);
    grainGroup::Toggle(t, At(t, 1));
    EXPECT_EQ(Picked(t), (std::vector<int>{3}));
    EXPECT_EQ(SelectedIndex(t), 3);

    grainGroup::PickAll(t);
    EXPECT_EQ(grainGroup::Count(t), 5u);
    EXPECT_EQ(SelectedIndex(t), 3);
    grainGroup::PickNone(t);
    EXPECT_EQ(grainGroup::Count(t), 0u);
    EXPECT_EQ(SelectedIndex(t), -1);

    // Whatever drops the selection drops the group: a plain click, a clean-up, a render's clip.
    for (const std::function<void()>& drop :
         std::vector<std::function<void()>>{[&] { t.Select(0.5f, 0.5f); }, [&] { t.CleanUp(); },
                                            [&] { t.Clip(); }, [&] { t.DeSelect(); }}) {
        // Picked again in each round, as the drop before has emptied the group and the next one
        // would otherwise prove nothing.
        grainGroup::PickAll(t);
        drop();
        EXPECT_EQ(grainGroup::Count(t), 0u);
    }
}

TEST_F(Group, MovesByExactAmountsWithinThePlane) {
    const struct {
        float dx, dy; // asked
        float gx, gy; // given: the group {0, 1, 2} spans x 0.05..0.30, y 0.10..0.40
    } cases[] = {
        {0.25f, 0.5f, 0.25f, 0.5f},
        {-0.5f, 0.0f, -0.05f, 0.0f}, // stops at the left edge
        {0.9f, 0.9f, 0.70f, 0.60f},  // at the right and bottom edges
        {0.0f, -1.0f, 0.0f, -0.10f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        table moved;
        Fill(moved, kPlane);
        grainGroup::PickInBox(moved, {0.0f, 0.0f, 0.32f, 0.45f}, false);
        float dx = c.dx, dy = c.dy;
        // Cuts the amounts down in place, each axis by itself. Asked for 0.9 on both, a group
        // reaching x 0.30 and y 0.40 gets 1 - 0.30 = 0.70 and 1 - 0.40 = 0.60.
        grainGroup::LimitMove(moved, &dx, &dy);
        EXPECT_FLOAT_EQ(dx, c.gx);
        EXPECT_FLOAT_EQ(dy, c.gy);
        // Move is given the uncut amounts and has to reach the same limit by itself; it returns
        // whether anything moved.
        EXPECT_EQ(grainGroup::Move(moved, c.dx, c.dy), c.gx != 0 || c.gy != 0);
        std::vector<Seg> got = Grains(moved);
        for (int i = 0; i < 5; ++i) {
            const Seg& was = kPlane[size_t(i)];
            const float ox = i < 3 ? dx : 0, oy = i < 3 ? dy : 0;
            EXPECT_EQ(got[size_t(i)].x0, was.x0 + ox) << i;
            EXPECT_EQ(got[size_t(i)].y0, was.y0 + oy) << i;
            EXPECT_EQ(got[size_t(i)].x1, was.x1 + ox) << i;
            EXPECT_EQ(got[size_t(i)].y1, was.y1 + oy) << i;
        }
    }
    // A group already beyond an edge may come back but not go further.
    table out;
    // The grain starts at x = -0.2, so a further -0.1 is cut to 0, while +0.1 passes in full
    // although the start is then still outside, at -0.1.
    Fill(out, {{-0.2f, 0.5f, 0.1f, 0.6f}});
    grainGroup::PickAll(out);
    float dx = -0.1f, dy = 0;
    grainGroup::LimitMove(out, &dx, &dy);
    EXPECT_EQ(dx, 0.0f);
    dx = 0.1f;
    grainGroup::LimitMove(out, &dx, &dy);
    EXPECT_FLOAT_EQ(dx, 0.1f);
}

TEST_F(Group, EachGestureIsOneStepUndoneAndRedoneByteForByte) {
    // Each edit acts on the picked grains 0, 1 and 2 and has to change the bytes. The grains have
    // the default volume of 1, so the volume edit goes down: a rise would be clamped away.
    const std::function<void(table&)> edits[] = {
        [](table& p) { grainGroup::Move(p, 0.1f, 0.05f); },
        [](table& p) { EXPECT_EQ(grainGroup::Duplicate(p, 0.02f, 0.0f), 3u); },
        [](table& p) { EXPECT_EQ(grainGroup::Delete(p), 3u); },
        [](table& p) { grainGroup::AddVolume(p, -0.25f); },
        [](table& p) { grainGroup::AddPan(p, 0.3f); },
        [](table& p) { grainGroup::ScaleDuration(p, 0.5f); },
        [](table& p) { grainGroup::ScaleSpeed(p, 2.0f); },
        [](table& p) { grainGroup::Reverse(p); },
        [](table& p) { grainGroup::AlignStart(p); },
        [](table& p) { grainGroup::SpreadInTime(p); },
        [](table& p) { EXPECT_TRUE(grainGroup::Paste(p, grainGroup::Copy(p), 0.6f)); },
    };
    int i = 0;
    for (const auto& edit : edits) {
        SCOPED_TRACE(i++);
        table p;
        Fill(p, kPlane);
        patternHistory h(p);
        grainGroup::PickInBox(p, {0.0f, 0.0f, 0.32f, 0.45f}, false);
        const std::vector<uint8> before = EncodePattern(p);
        {
            // The inner braces end the step's life before the checks, so the count and the undo
            // see it finished.
            patternHistory::Step step(h, "group");
            edit(p);
        }
        const std::vector<uint8> after = EncodePattern(p);
        ASSERT_NE(after, before);
        EXPECT_EQ(h.Steps(), 1u);
        ASSERT_TRUE(h.Undo());
        EXPECT_EQ(EncodePattern(p), before);
        ASSERT_TRUE(h.Redo());
        EXPECT_EQ(EncodePattern(p), after);
    }
}

TEST_F(Group, DuplicateDeleteCopyAndPaste) {
    t.SelectAt(1);
    grainGroup::Toggle(t, At(t, 3));
    // Copies go to the end of the list in the order of their originals, 1 then 3, which gives
    // indices 5 and 6. The picked marks pass from the originals to the copies.
    ASSERT_EQ(grainGroup::Duplicate(t, 0.01f, -0.01f), 2u);
    std::vector<Seg> got = Grains(t);
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[5].x0, kPlane[1].x0 + 0.01f);
    EXPECT_EQ(got[6].y1, kPlane[3].y1 - 0.01f);
    EXPECT_EQ(Picked(t), (std::vector<int>{5, 6}));
    EXPECT_EQ(SelectedIndex(t), 6); // the copy of the grain last clicked

    EXPECT_EQ(grainGroup::Delete(t), 2u);
    EXPECT_EQ(SelectedIndex(t), -1);
    table plain;
    Fill(plain, kPlane);
    EXPECT_EQ(EncodePattern(t), EncodePattern(plain));

    // Copied and pasted at x = 0.5: the earliest start lands there, the shape is kept.
    grainGroup::PickInBox(t, {0.0f, 0.0f, 0.32f, 0.45f}, false);
    std::vector<grainNode> clip = grainGroup::Copy(t);
    ASSERT_EQ(clip.size(), 3u);
    EXPECT_EQ(clip[0].picked, 0);
    // The earliest start is grain 2 at 0.05, so all three shift by 0.45: starts 0.10, 0.12 and
    // 0.05 become 0.55, 0.57 and 0.50.
    ASSERT_TRUE(grainGroup::Paste(t, clip, 0.5f));
    got = Grains(t);
    ASSERT_EQ(got.size(), 8u);
    EXPECT_FLOAT_EQ(got[7].x0, 0.5f);                                    // grain 2 started first
    EXPECT_FLOAT_EQ(got[5].x0 - got[7].x0, kPlane[0].x0 - kPlane[2].x0); // shape
    EXPECT_EQ(got[6].y0, kPlane[1].y0);                                  // time only
    EXPECT_EQ(Picked(t), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(SelectedIndex(t), 7);
    // Near the end it goes back just enough to stay on the plane.
    ASSERT_TRUE(grainGroup::Paste(t, clip, 0.95f));
    got = Grains(t);
    EXPECT_FLOAT_EQ(got[10].x1, 1.0f);
}

TEST_F(Group, RelativeEditsMoveEachGrainFromItsOwnValue) {
    table e;
    Fill(e, {{0.1f, 0.2f, 0.3f, 0.6f, 0.3f, 0.2f},
             {0.5f, 0.9f, 0.6f, 0.8f, 0.8f, 0.9f},
             {0.2f, 0.1f, 0.4f, 0.2f, 0.15f, 0.5f}});
    grainGroup::PickAll(e);
    grainGroup::AddVolume(e, 0.5f);
    grainGroup::AddPan(e, -0.3f);
    std::vector<Seg> got = Grains(e);
    EXPECT_FLOAT_EQ(got[0].volume, 0.8f);
    EXPECT_FLOAT_EQ(got[1].volume, 1.0f); // clamped
    EXPECT_FLOAT_EQ(got[0].pan, 0.0f);    // clamped
    EXPECT_FLOAT_EQ(got[1].pan, 0.6f);
    // Volume has a floor of 0.1, not 0: the third grain went from 0.15 to 0.65, and 0.65 - 0.9
    // stops at 0.1.
    grainGroup::AddVolume(e, -0.9f);
    EXPECT_FLOAT_EQ(Grains(e)[2].volume, 0.1f);

    // The first grain's length goes from 0.2 to 0.4 and its rise from 0.4 to 0.8, so it ends at x
    // 0.5, y 1.0. The second one falls twice as far, to 0.7.
    grainGroup::ScaleDuration(e, 2.0f); // longer from the start, same slope
    got = Grains(e);
    EXPECT_FLOAT_EQ(got[0].x1, 0.5f);
    EXPECT_FLOAT_EQ(got[0].y1, 1.0f);
    EXPECT_FLOAT_EQ(got[1].x1, 0.7f);
    EXPECT_FLOAT_EQ(got[1].y1, 0.7f);
    grainGroup::ScaleSpeed(e, 0.5f); // same length, half the slope
    got = Grains(e);
    EXPECT_FLOAT_EQ(got[0].x1, 0.5f);
    EXPECT_FLOAT_EQ(got[0].y1, 0.6f);
    EXPECT_FLOAT_EQ(got[1].y1, 0.8f);
    grainGroup::Reverse(e);
    got = Grains(e);
    EXPECT_FLOAT_EQ(got[0].y0, 0.6f);
    EXPECT_FLOAT_EQ(got[0].y1, 0.2f);

    // The order is by start time, not by place in the list: the third grain is the middle one and
    // lands at (0.1 + 0.5) / 2, while the outer two stay.
    grainGroup::SpreadInTime(e); // starts 0.1, 0.2, 0.5: the middle one goes to 0.3
    got = Grains(e);
    EXPECT_EQ(got[0].x0, 0.1f);
    EXPECT_EQ(got[1].x0, 0.5f);
    EXPECT_FLOAT_EQ(got[2].x0, 0.3f);
    EXPECT_FLOAT_EQ(got[2].x1 - got[2].x0, 0.4f); // its length kept
    grainGroup::AlignStart(e);
    for (const Seg& s : Grains(e))
        EXPECT_EQ(s.x0, 0.1f);
}

} // namespace
