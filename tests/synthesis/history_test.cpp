/*
 * Edits a table of grains under a patternHistory and checks that undo and redo restore it exactly,
 * by comparing snapshots taken through the pattern file's writer. The fixture fills the table with
 * twenty grains, and each test then builds its own history on it, so that filled pattern is the
 * state undo leads back to. Edits are made between Begin and Commit, in the scope of a Step that
 * does both, or with no step at all, in which case a later call on the history has to notice them.
 * The last tests leave the history aside and check Splice and SelectAt on small tables.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "grains.h"
#include "synthesis/granularRenderer.h"
#include "synthesis/history.h"
#include "synthesis/patternFile.h"
#include "synthesis/table.h"
#include "tests/support/TempDir.h"

namespace {

// Everything a step restores: the pattern file's bytes, which grain is selected and the
// model grain's fields.
struct Snapshot {
    // Compared as bytes, so grain fields must match bit for bit, while the model's floats below
    // are compared by value.
    std::string file;
    // Stays -1 when no grain is selected.
    long selection = -1;
    std::vector<float> model;
    bool operator==(const Snapshot&) const = default;
};

// GoogleTest finds this overload by the argument's namespace and uses it to print snapshots that
// differ. The grain count comes from the file size: 823 bytes less the 23 of the signature, over
// 40 a record, gives 20.
void PrintTo(const Snapshot& s, std::ostream* os) {
    *os << (s.file.size() - kPatternSignatureSize) / kPatternRecordSize << " grains, selection "
        << s.selection << ", model";
    for (float f : s.model)
        *os << " " << f;
}

class History : public ::testing::Test {
protected:
    TempDir dir;
    table pattern;
    // Numbers the files p0.pat, p1.pat and so on, so a snapshot is not saved over an earlier one.
    int saves = 0;

    // Twenty grains with duration and ratio set (the file keeps them), the eighth selected.
    void SetUp() override {
        // Held over the whole loop although Append takes the same lock again, so the lock must
        // allow nesting on one thread.
        table::Locker lock(pattern);
        for (int i = 0; i < 20; ++i) {
            // Starts run from 0 to 0.76 and ends from 0.2 to 0.96, so the grains all lie within
            // the unit square.
            float x = 0.04f * float(i);
            Append(pattern,
                   {x, 0.1f, x + 0.2f, 0.6f + 0.01f * float(i), 0.5f, 0.25f, uint8(i % 2)});
            // Append leaves the new grain selected, so Selection() is the one just added.
            pattern.Selection()->duration = 0.2f;
            pattern.Selection()->ratio = float(i);
        }
        pattern.SelectAt(7);
    }

    // Saved through the pattern file's own writer.
    Snapshot Take() {
        Snapshot s;
        std::string name = "p" + std::to_string(saves++) + ".pat";
        EXPECT_EQ(SavePatternFile(pattern, dir.Ref(name)), B_OK);
        std::ifstream in(dir / name, std::ios::binary);
        s.file.assign(std::istreambuf_iterator<char>(in), {});
        // This lock covers the walk and the model but not the save above. Take therefore gives one
        // consistent state only while no other thread edits, which is why the threaded test calls
        // it before its threads start and after they are joined.
        table::Locker lock(pattern);
        long i = 0;
        for (grainNode* g = pattern.Root(); g; g = g->next, ++i)
            if (g == pattern.Selection()) s.selection = i;
        grainNode* m = pattern.Modele();
        s.model = {m->volume, m->pan, m->duration, m->ratio, float(m->windowed)};
        return s;
    }

    // Walks from the head, so index 0 is the root and an index at or past the end gives null. It
    // takes no lock, so it suits only tests with a single thread.
    grainNode* At(size_t index) {
        grainNode* g = pattern.Root();
        for (; g && index > 0; --index)
            g = g->next;
        return g;
    }
};

// The name is also the label expected after "Undo " and "Redo ". The edit gets the folder because
// opening a pattern needs a file to be written there first.
struct Gesture {
    const char* name;
    std::function<void(table&, const TempDir&)> edit;
};

// What the tools and commands do to the pattern, each as one gesture.
std::vector<Gesture> Gestures() {
    return {
        {historyStep::kLine,
         [](table& t, const TempDir&) {
             table::Locker lock(t);
             t.AddNode();
             // The assignment below overwrites the whole node, its link included. A null link is
             // right here because AddNode puts the new grain at the end of the list.
             grainNode* g = t.Selection();
             *g = {0.3f, 0.3f, 0.3f, 0.3f, t.Modele()->volume, t.Modele()->pan, 0, 0, 0, nullptr};
             // Fifty moves take the end point from (0.3, 0.3) to (0.8, 0.55), all inside one step,
             // so one undo has to take back the grain and the drag together.
             for (int step = 1; step <= 50; ++step) { // the drag moves the end point
                 g->destEnd = 0.3f + 0.01f * float(step);
                 g->srcEnd = 0.3f + 0.005f * float(step);
             }
         }},
        {historyStep::kStamp,
         [](table& t, const TempDir&) {
             t.DeSelect();
             Append(t, {0.5f, 0.5f, 1.0f, 1.0f});
         }},
        {historyStep::kSpray,
         [](table& t, const TempDir&) {
             // The fixed seed makes the forty grains the same on each call, so a failure can be
             // repeated.
             std::mt19937 rng(7);
             std::uniform_real_distribution<float> u(0, 0.9f);
             for (int i = 0; i < 40; ++i) {
                 // Declarators and braced lists are evaluated from left to right, so each draw
                 // goes to a known field.
                 float x = u(rng), y = u(rng);
                 Append(t, {x, y, x + 0.01f, y + 0.01f, u(rng), u(rng), 1});
             }
         }},
        {historyStep::kErase,
         [](table& t, const TempDir&) {
             for (float x : {0.05f, 0.5f, 0.85f}) { // first, middle and last grains
                 // The grain is picked by its position here and by its index in the delete
                 // gesture, so removal is tried after both ways of selecting.
                 t.Select(x + 0.01f, 0.1f + 0.01f);
                 t.RemoveSelection();
             }
         }},
        {historyStep::kDrag,
         [](table& t, const TempDir&) {
             table::Locker lock(t);
             t.SelectAt(2); // the press picks the end point of a grain
             // The last of the thirty moves leaves srcEnd at 0.9 - 0.29 = 0.61.
             for (int step = 0; step < 30; ++step)
                 t.Selection()->srcEnd = 0.9f - 0.01f * float(step);
         }},
        {historyStep::kProperties,
         [](table& t, const TempDir&) {
             table::Locker lock(t);
             t.SelectAt(4);
             t.Selection()->volume = 1.5f;
             // Comparing values would take -0.0 for 0.0; the sign shows only in the bytes of the
             // saved file.
             t.Selection()->duration = -0.0f; // kept bit for bit
         }},
        {"model properties",
         [](table& t, const TempDir&) {
             table::Locker lock(t);
             // With no grain touched, the model's fields alone have to make this a step.
             t.DeSelect();
             t.Modele()->pan = 0.9f;
             t.Modele()->ratio = 2.0f;
         }},
        {historyStep::kDelete,
         [](table& t, const TempDir&) {
             t.SelectAt(1);
             t.RemoveSelection();
         }},
        {historyStep::kCleanUp,
         [](table& t, const TempDir&) {
             Append(t, {0.5f, 0.5f, 0.5f, 0.9f}); // degenerate, and one beyond the plane
             Append(t, {0.8f, 0.2f, 1.4f, 0.8f});
             t.Clip();
         }},
        {historyStep::kNewPattern, [](table& t, const TempDir&) { t.Extermination(); }},
        {historyStep::kOpenPattern,
         [](table& t, const TempDir& dir) {
             table other;
             Fill(other, {{0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 0.8f, 0.3f, 0.1f, 1}});
             // ASSERT_EQ returns from this lambda and not from the test. After a failed save the
             // pattern is left unedited and the test goes on.
             ASSERT_EQ(SavePatternFile(other, dir.Ref("other.pat")), B_OK);
             ASSERT_EQ(LoadPatternFile(t, dir.Ref("other.pat")), B_OK);
         }},
        {historyStep::kExtend,
         [](table& t, const TempDir&) {
             table::Locker lock(t);
             t.DeSelect();
             // Changes all grains in place without adding or removing one: a grain from 0.04 to
             // 0.24 ends up from 0.02 to 0.12.
             for (grainNode* g = t.Root(); g; g = g->next) {
                 g->destStart *= 0.5f;
                 g->destEnd *= 0.5f;
             }
         }},
    };
}

} // namespace

TEST_F(History, EveryGestureUndoesAndRedoesExactly) {
    for (const Gesture& g : Gestures()) {
        SCOPED_TRACE(g.name);
        // A new history for each gesture, so Undo has just this one step to take back.
        patternHistory history(pattern);
        Snapshot before = Take();
        history.Begin(g.name);
        g.edit(pattern, dir);
        history.Commit();
        Snapshot after = Take();
        // If the edit changed nothing, the comparisons below would hold without proving that
        // anything was undone.
        ASSERT_NE(before, after);
        EXPECT_EQ(history.UndoLabel(), std::string("Undo ") + g.name);
        ASSERT_TRUE(history.Undo());
        EXPECT_EQ(Take(), before);
        EXPECT_EQ(history.RedoLabel(), std::string("Redo ") + g.name);
        ASSERT_TRUE(history.Redo());
        EXPECT_EQ(Take(), after);
        ASSERT_TRUE(history.Undo()); // leaves the pattern as the next gesture expects
        EXPECT_EQ(Take(), before);
    }
}

TEST_F(History, StepsUndoInTurnAndANewStepForgetsTheRedos) {
    patternHistory history(pattern);
    // Only the starting state is kept; the states between gestures are checked by their labels.
    std::vector<Snapshot> states{Take()};
    for (const Gesture& g : Gestures()) {
        // The step closes when this object goes out of scope at the end of each turn, so twelve
        // gestures make twelve steps.
        patternHistory::Step step(history, g.name);
        g.edit(pattern, dir);
    }
    // Each gesture was recorded on what the one before left.
    for (size_t i = Gestures().size(); i-- > 0;) {
        // The index runs from 11 down to 0, so the newest step is expected first.
        ASSERT_TRUE(history.CanUndo());
        EXPECT_EQ(history.UndoLabel(), std::string("Undo ") + Gestures()[i].name);
        ASSERT_TRUE(history.Undo());
    }
    EXPECT_EQ(Take(), states[0]);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.Undo());
    EXPECT_EQ(history.UndoLabel(), "Undo");
    EXPECT_TRUE(history.CanRedo());
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(history.UndoLabel(), "Undo line");
    {
        patternHistory::Step step(history, historyStep::kStamp);
        Append(pattern, {0.1f, 0.1f, 0.2f, 0.2f});
    }
    // One of the twelve undone steps was redone, so eleven were still waiting when the stamp was
    // added.
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.RedoLabel(), "Redo");
    EXPECT_FALSE(history.Redo());
    // The redone line and the new stamp.
    EXPECT_EQ(history.Steps(), 2u);
}

TEST_F(History, AGestureThatOnlySelectsIsNoStepButUndoRestoresItsSelection) {
    patternHistory history(pattern);
    {
        patternHistory::Step step(history, historyStep::kDrag);
        pattern.SelectAt(3); // a click of the select tool
    }
    EXPECT_FALSE(history.CanUndo());
    // The click left no step, yet grain 3 is the selection that the next step starts from.
    Snapshot selected3 = Take();
    {
        patternHistory::Step step(history, historyStep::kDelete);
        pattern.RemoveSelection();
    }
    pattern.SelectAt(10); // outside any step
    // Undo has to bring back the removed grain and select index 3 again, not the 10 chosen since.
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(Take(), selected3);
    EXPECT_FALSE(history.CanUndo());
}

TEST_F(History, NestedStepsAreOneNamedByTheOutermost) {
    patternHistory history(pattern);
    Snapshot before = Take();
    history.Begin(historyStep::kLine);
    Append(pattern, {0.1f, 0.1f, 0.4f, 0.4f});
    EXPECT_FALSE(history.CanUndo()); // nothing to undo while a step is open
    EXPECT_FALSE(history.Undo());
    history.Begin(historyStep::kProperties);
    pattern.Selection()->volume = 0.1f;
    // Closes only the inner step. The history still counts no step until the outer Commit, which
    // records both edits under the outer name.
    history.Commit();
    EXPECT_EQ(history.Steps(), 0u);
    history.Commit();
    history.Commit(); // without an open step: nothing
    EXPECT_EQ(history.Steps(), 1u);
    EXPECT_EQ(history.UndoLabel(), "Undo line");
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(Take(), before);
}

TEST_F(History, EditsMadeWithoutAStepBecomeStepsOfTheirOwn) {
    patternHistory history(pattern);
    Snapshot start = Take();
    {
        patternHistory::Step step(history, historyStep::kStamp);
        Append(pattern, {0.1f, 0.1f, 0.4f, 0.4f});
    }
    Snapshot stamped = Take();
    // A render clips the pattern: a grain beyond the plane is cut, the selection dropped.
    Append(pattern, {0.5f, 0.5f, 1.5f, 0.9f});
    // The samples do not matter here; the render is called for what it does to the pattern.
    int16 source[64] = {}, left[64], right[64];
    RenderGrains(pattern, source, 64, left, right, 64, 1);
    // Gives the change found since the last step the name "clip". It covers both the append and
    // the cut, as undoing it leads back to the stamped state, which has neither.
    history.Note(historyStep::kClip);
    Snapshot rendered = Take();
    // Written straight into the grain with neither a step nor a Note. The Undo that follows must
    // first record it, under the name "change", and then take it back.
    At(0)->volume = 0.7f; // a caller not yet wired
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(Take(), rendered);
    EXPECT_EQ(history.RedoLabel(), "Redo change");
    EXPECT_EQ(history.UndoLabel(), "Undo clip");
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(Take(), stamped);
    // The third undo, after the change and the clip, removes the stamp.
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(Take(), start);
}

TEST_F(History, ModifiedSinceTheLastSave) {
    patternHistory history(pattern);
    EXPECT_FALSE(history.Modified());
    EXPECT_FALSE(history.NeedsSaving());
    {
        patternHistory::Step step(history, historyStep::kLine);
        Append(pattern, {0.1f, 0.1f, 0.4f, 0.4f});
    }
    EXPECT_TRUE(history.Modified());
    history.Undo();
    EXPECT_FALSE(history.Modified()); // back where it was saved
    history.Redo();
    EXPECT_TRUE(history.Modified());
    history.MarkSaved();
    EXPECT_FALSE(history.Modified());
    // The saved mark stays with the state that was saved, so moving away from it in either
    // direction counts as modified and coming back clears it.
    history.Undo();
    EXPECT_TRUE(history.Modified());
    history.Redo();
    EXPECT_FALSE(history.Modified());
    pattern.SelectAt(2); // the selection is not saved
    EXPECT_FALSE(history.Modified());
    At(3)->pan = 0.0f; // an edit without a step still counts
    EXPECT_TRUE(history.Modified());
    history.MarkSaved();
    EXPECT_FALSE(history.Modified());
    // The pan edit had no step of its own, but by now it has been recorded as one.
    EXPECT_EQ(history.UndoLabel(), "Undo change");
    EXPECT_FALSE(history.NeedsSaving());
    {
        patternHistory::Step step(history, historyStep::kNewPattern);
        // Emptying the pattern differs from the saved state, so Modified is true, while
        // NeedsSaving also asks whether there are grains to lose.
        pattern.Extermination();
    }
    EXPECT_TRUE(history.Modified());
    EXPECT_FALSE(history.NeedsSaving()); // nothing to lose
    Append(pattern, {0.1f, 0.1f, 0.4f, 0.4f});
    EXPECT_TRUE(history.NeedsSaving());
    history.Undo(); // the drawn grain, found without a step
    EXPECT_FALSE(history.NeedsSaving());
    // The first undo took back the appended grain; this one takes back the new pattern.
    history.Undo(); // the saved pattern is back
    EXPECT_FALSE(history.Modified());
    EXPECT_FALSE(history.NeedsSaving());
}

TEST_F(History, KeepsTheNewestStepsWithinItsLimit) {
    patternHistory history(pattern);
    // 64 shifted left by 20 is 67108864 bytes, or 64 MiB.
    EXPECT_EQ(history.Limit(), 64u << 20);
    auto spray = [&](int grains) {
        patternHistory::Step step(history, historyStep::kSpray);
        for (int i = 0; i < grains; ++i)
            Append(pattern, {0.1f, 0.1f, 0.2f, 0.3f});
    };
    spray(1000);
    // The size of a single spray, used below as the unit for the limits.
    size_t one = history.Bytes();
    EXPECT_GE(one, 1000 * sizeof(grainNode));
    // Room for three and a half sprays, so three steps fit and a fourth pushes out the oldest.
    history.SetLimit(3 * one + one / 2);
    std::vector<Snapshot> states;
    for (int i = 0; i < 6; ++i) {
        states.push_back(Take());
        spray(1000);
    }
    EXPECT_EQ(history.Steps(), 3u);
    EXPECT_LE(history.Bytes(), history.Limit());
    while (history.Undo()) {
    }
    // Each state was taken before its spray. Six sprays with the last three kept means the undos
    // stop before the fourth, which is index 3.
    EXPECT_EQ(Take(), states[3]); // the oldest were dropped
    // The three steps are all redos by now. Room for one and a half keeps the one nearest to the
    // present state.
    history.SetLimit(one + one / 2);
    EXPECT_EQ(history.Steps(), 1u); // lowering the limit drops the furthest redos too
    history.SetLimit(one / 2);
    EXPECT_EQ(history.Steps(), 0u);
    EXPECT_EQ(history.Bytes(), 0u);
    spray(1000); // alone beyond the limit: not kept, but noticed as a change
    EXPECT_FALSE(history.CanUndo());
    EXPECT_TRUE(history.Modified());
}

// A drag on the main window's thread while another thread renders, changes properties
// and undoes and redoes: every change ends up in exactly one step, so undoing them all
// gives back the pattern the history started from.
TEST_F(History, StepsFromSeveralThreadsLeadBackToTheStart) {
    patternHistory history(pattern);
    Snapshot start = Take();
    std::atomic<bool> done{false};
    std::thread drawer([&] {
        for (int i = 0; i < 200; ++i) {
            patternHistory::Step step(history, historyStep::kLine);
            // Starts with no extent, as a line does at the press; the moves then take destEnd as
            // far as 0.55.
            Append(pattern, {0.1f, 0.2f, 0.1f, 0.2f});
            for (int move = 1; move < 10; ++move) {
                table::Locker lock(pattern);
                // The lock is let go between moves, so an undo or a render on the main thread may
                // have dropped the selection. Without the null check the drag would write through
                // a null pointer.
                if (grainNode* g = pattern.Selection()) g->destEnd = 0.1f + 0.05f * float(move);
            }
        }
        // Set after the last step has closed; it ends the loops of both other threads.
        done = true;
    });
    std::thread properties([&] {
        for (int i = 0; !done; ++i) {
            patternHistory::Step step(history, historyStep::kProperties);
            // Declared after the step and so destroyed first: the table is unlocked before the
            // step closes.
            table::Locker lock(pattern);
            // Goes round from 0 to 6, so two steps in a row set different volumes.
            pattern.Modele()->volume = float(i % 7);
        }
    });
    int16 source[256] = {}, left[256], right[256];
    // Undo, redo and Note run here while the other threads may have steps open, which is the
    // overlap under test.
    while (!done) {
        history.Undo();
        history.Redo();
        history.Undo();
        RenderGrains(pattern, source, 256, left, right, 256, 1);
        history.Note(historyStep::kClip);
        (void)history.UndoLabel();
        (void)history.Modified();
    }
    // Both threads must have ended before the final undos, or new steps could still arrive behind
    // them.
    drawer.join();
    properties.join();
    while (history.Undo()) {
    }
    // A render's deselection is no step, so only the grains and the model are compared.
    Snapshot end = Take();
    EXPECT_EQ(end.file, start.file);
    EXPECT_EQ(end.model, start.model);
}

TEST(TableSplice, ReplacesARunAndKeepsHeadAndTail) {
    struct Case {
        // The run to replace, by index and length. Replacing 2 grains from index 1 of 0, 1, 2, 3
        // with 8, 9 gives 0, 8, 9, 3; a length of 0 only inserts, and an index equal to the list's
        // length adds at the end.
        size_t first, count;
        std::vector<float> with; // destStart of each new grain
        std::vector<float> want; // destStart of the list afterwards
    } cases[] = {
        {0, 0, {9}, {9, 0, 1, 2, 3}},    {0, 1, {}, {1, 2, 3}}, {1, 2, {8, 9}, {0, 8, 9, 3}},
        {4, 0, {9}, {0, 1, 2, 3, 9}},    {2, 2, {}, {0, 1}},    {0, 4, {}, {}},
        {3, 1, {7, 8}, {0, 1, 2, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        table t;
        // destStart doubles as the grain's number, so the order of the list can be read from it.
        for (int i = 0; i < 4; ++i)
            Append(t, {float(i), 0, float(i) + 0.5f, 1});
        std::vector<grainNode> with;
        for (float x : c.with)
            with.push_back({x, 0, x + 0.5f, 1, 1, 0.5f, 0, 0, 0, nullptr});
        // For an empty vector data() may be null; with a size of 0 the call is a plain removal.
        ASSERT_TRUE(t.Splice(c.first, c.count, with.data(), with.size()));
        // Append had left the last grain selected, so a successful splice has to clear the
        // selection.
        EXPECT_EQ(t.Selection(), nullptr);
        std::vector<float> got;
        for (const Seg& s : Grains(t))
            got.push_back(s.x0);
        EXPECT_EQ(got, c.want);
        // The tail is right: an append lands at the end.
        Append(t, {5, 0, 5.5f, 1});
        EXPECT_EQ(Grains(t).back().x0, 5.0f);
        EXPECT_EQ(Count(t), c.want.size() + 1);
    }
}

TEST(TableSplice, ARunPastTheListChangesNothing) {
    table t;
    Fill(t, {{0, 0, 0.5f, 1}, {1, 0, 1.5f, 1}});
    grainNode g = {};
    // In a list of two, index 2 would still be the end, but 3 lies past it.
    EXPECT_FALSE(t.Splice(3, 0, &g, 1));
    // The start is valid, but 1 + 2 reaches past the two grains.
    EXPECT_FALSE(t.Splice(1, 2, &g, 1));
    EXPECT_EQ(Count(t), 2u);
    // A refused splice must leave the selection alone too.
    EXPECT_NE(t.Selection(), nullptr);
    t.SelectAt(1);
    EXPECT_EQ(t.Selection(), t.Root()->next);
    // An index past the last grain clears the selection.
    t.SelectAt(2);
    EXPECT_EQ(t.Selection(), nullptr);
}
