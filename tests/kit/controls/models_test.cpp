// The controls' input logic without pixels: push tracking, slider values and geometry,
// scroll-bar ranges and parts, text editing.
#include <gtest/gtest.h>

#include <cmath>

#include "interface/PressTracker.h"
#include "interface/ScrollBarModel.h"
#include "interface/SliderModel.h"
#include "interface/TextBuffer.h"

using BPrivate::PressTracker;
using BPrivate::ScrollBarModel;
using BPrivate::SliderModel;
using BPrivate::TextBuffer;

TEST(PressTracker, FiresOnlyOnAReleaseInsideAfterAPress) {
    struct Case {
        const char* name;
        std::vector<bool> moves; // inside after each move
        bool releaseInside, fires;
    };
    for (const Case& c : std::vector<Case>{
             {"click", {}, true, true},
             {"drag out and release outside", {false}, false, false},
             {"drag out and back", {false, true}, true, true},
             {"release outside after staying in", {true}, false, false},
         }) {
        // A new tracker for each case, so that no held state carries over from the one before.
        PressTracker t;
        t.Press(true);
        EXPECT_TRUE(t.IsArmed()) << c.name;
        for (bool inside : c.moves)
            t.Move(inside);
        // Release goes by its own argument, not by the last Move: the fourth case stays inside
        // until the end, lets go outside and must not fire. The held state ends either way.
        EXPECT_EQ(t.Release(c.releaseInside), c.fires) << c.name;
        EXPECT_FALSE(t.IsHeld()) << c.name;
    }
    PressTracker idle;
    EXPECT_FALSE(idle.Release(true)) << "a release without a press";
}

TEST(SliderModel, PositionIsTheFractionOfTheRange) {
    SliderModel m(-9600, 9600);
    EXPECT_EQ(m.Value(), -9600);
    EXPECT_FLOAT_EQ(m.Position(), 0);
    // 0 lies 9600 above the minimum in a range 19200 wide, so the position is 9600 / 19200 = 0.5.
    m.SetValue(0);
    EXPECT_FLOAT_EQ(m.Position(), 0.5f);
    EXPECT_TRUE(m.SetPosition(1));
    EXPECT_EQ(m.Value(), 9600);
    EXPECT_FALSE(m.SetPosition(1)) << "no change, nothing to report";
    m.SetPosition(2.5f);
    EXPECT_EQ(m.Value(), 9600) << "clamped";
    // NAN compares false with both bounds, so a clamp made of comparisons alone would let it
    // through.
    m.SetPosition(NAN);
    EXPECT_EQ(m.Value(), 9600) << "a non-number is ignored";
    m.SetValue(99999);
    EXPECT_EQ(m.Value(), 9600);

    SliderModel vol(0, 1000);
    vol.SetPosition(0.5f);
    EXPECT_EQ(vol.Value(), 500);
    SliderModel single(7, 7);
    EXPECT_FLOAT_EQ(single.Position(), 0) << "an empty range divides by nothing";
    SliderModel reversed(10, 1);
    EXPECT_EQ(reversed.Minimum(), 1);
    EXPECT_EQ(reversed.Maximum(), 10);
}

TEST(SliderModel, DragFollowsThePointerAndReportsAChangeOnlyAtTheEnd) {
    SliderModel m(1, 10000);
    // The 100 pixels from 6 to 106 stand for the whole range: a pointer at 56 gives (56 - 6) / 100
    // = 0.5, and one at 500 is held at the right end.
    m.SetBar(6, 106);
    EXPECT_FALSE(m.BeginDrag(0)) << "left of the bar: the minimum, where it already is";
    EXPECT_EQ(m.Value(), 1);
    m.DragTo(56);
    EXPECT_NEAR(m.Position(), 0.5, 0.001);
    m.DragTo(500);
    EXPECT_EQ(m.Value(), 10000);
    EXPECT_FLOAT_EQ(m.ThumbCenter(), 106);
    EXPECT_TRUE(m.EndDrag());
    EXPECT_FALSE(m.IsDragging());

    // EndDrag compares the value at the end with the one at the start, whatever lay between: 10000
    // falls to about 1400 at x = 20 and comes back.
    m.BeginDrag(106);
    m.DragTo(20);
    m.DragTo(106);
    EXPECT_FALSE(m.EndDrag()) << "back where it started: nothing changed";

    // Grabbed 3 pixels right of its centre, the thumb does not jump, and keeps that offset.
    m.SetValue(1);
    EXPECT_FALSE(m.BeginDrag(9, 5));
    EXPECT_EQ(m.Value(), 1);
    // At value 1 the thumb's centre is at 6, so the grab at 9 keeps an offset of 3, and a pointer
    // at 59 puts the centre at 56, the middle of the bar.
    m.DragTo(59);
    EXPECT_NEAR(m.Position(), 0.5, 0.001);
    EXPECT_TRUE(m.EndDrag());
    EXPECT_GE(SliderModel(0, 1000).KeyStep(), 1);
    EXPECT_EQ(SliderModel(1, 60).KeyStep(), 1);
}

TEST(ScrollBarModel, SetRangeClampsTheValueAndSaysSo) {
    ScrollBarModel m(1, 1);
    EXPECT_EQ(m.Value(), 1);
    EXPECT_TRUE(m.SetRange(0, 0)) << "1 clamped to 0";
    EXPECT_EQ(m.Value(), 0);
    EXPECT_TRUE(m.SetRange(1, 51)) << "0 clamped up to 1";
    EXPECT_EQ(m.Value(), 1);
    // 61 - 10 is 51, the maximum itself, so the value has to come down when the range shrinks to
    // 1..26 below.
    EXPECT_TRUE(m.SetValue(61 - 10));
    EXPECT_FALSE(m.SetRange(1, 51)) << "the value fits: no change";
    EXPECT_TRUE(m.SetRange(1, 26));
    EXPECT_EQ(m.Value(), 26);
    EXPECT_FALSE(m.SetRange(NAN, 3));
    EXPECT_EQ(m.Maximum(), 26);
}

TEST(ScrollBarModel, AnEmptyRangeCannotMove) {
    for (float v : {0.0f, 1.0f}) {
        ScrollBarModel m(v, v);
        m.SetGeometry(300, 15);
        m.SetProportion(1);
        // With 15-pixel arrows on a length of 300, these points hit the decrement arrow, the knob
        // filling the track, and the increment arrow, which starts at 285.
        for (float at : {2.0f, 100.0f, 295.0f}) {
            EXPECT_FALSE(m.Press(at)) << v << " at " << at;
            EXPECT_FALSE(m.DragTo(at + 50));
            m.Release();
        }
        EXPECT_FALSE(m.SetValue(v + 5)) << "clamped back to where it is";
        EXPECT_EQ(m.Value(), v);
    }
}

TEST(ScrollBarModel, PartsArrowsPagesAndKnob) {
    ScrollBarModel m(1, 51);
    m.SetGeometry(326, 15); // track 15 .. 310 (296 pixels)
    m.SetProportion(0.5f);
    EXPECT_FLOAT_EQ(m.KnobStart(), 15);
    EXPECT_FLOAT_EQ(m.KnobEnd(), 15 + 148 - 1);
    EXPECT_EQ(m.PartAt(3), ScrollBarModel::kDecrementArrow);
    EXPECT_EQ(m.PartAt(320), ScrollBarModel::kIncrementArrow);
    EXPECT_EQ(m.PartAt(50), ScrollBarModel::kKnob);
    EXPECT_EQ(m.PartAt(250), ScrollBarModel::kPageIncrement);
    EXPECT_EQ(m.PartAt(400), ScrollBarModel::kNone);

    EXPECT_TRUE(m.Press(320));
    EXPECT_EQ(m.Value(), 2);
    m.Release();
    EXPECT_TRUE(m.Press(3));
    EXPECT_FALSE(m.Repeat()) << "at the minimum already";
    m.Release();
    EXPECT_TRUE(m.Press(250));
    EXPECT_EQ(m.Value(), 11);
    // Paging stops once the knob reaches the pointer.
    int repeats = 0;
    // This ends only because Repeat returns false in the end; a bar that kept paging would hang
    // the test.
    while (m.Repeat())
        repeats++;
    EXPECT_LE(m.KnobStart(), 250);
    // A page of 10 values moves the knob 10 / 50 of its 148-pixel travel, about 30 pixels, hence
    // the slack of 30.
    EXPECT_GE(m.KnobEnd() + 1, 250 - 30);
    m.Release();

    m.SetValue(1);
    m.Press(20); // the knob, 5 pixels into it
    EXPECT_TRUE(m.IsDragging());
    m.DragTo(20 + 148); // to the end of the travel
    // The grab offset of 5 puts the knob's start at 168 - 5 = 163, which is 15 plus the full
    // travel of 148, so the value is the maximum.
    EXPECT_FLOAT_EQ(m.Value(), 51);
    EXPECT_FLOAT_EQ(m.KnobEnd(), 310);
    m.DragTo(-100);
    EXPECT_FLOAT_EQ(m.Value(), 1);
    m.Release();
    EXPECT_FALSE(m.DragTo(200)) << "no drag after the release";
}

TEST(TextBuffer, EditsUtf8ByWholeCharacters) {
    TextBuffer t;
    t.SetText("été");
    // The caret counts bytes, not characters: 2 + 1 + 2.
    EXPECT_EQ(t.Caret(), 5);
    t.Backspace();
    EXPECT_EQ(t.Text(), "ét");
    t.Home(false);
    t.Right(false);
    EXPECT_EQ(t.Caret(), 2) << "past the two bytes of é";
    t.Insert("ô");
    EXPECT_EQ(t.Text(), "éôt");
    t.Left(false);
    // Left went from byte 4 back to 2, so Delete takes both bytes of ô.
    t.Delete();
    EXPECT_EQ(t.Text(), "ét");
    t.End(false);
    t.Left(true);
    t.Left(true);
    EXPECT_EQ(t.SelectionStart(), 0);
    EXPECT_EQ(t.SelectionEnd(), 3);
    t.Insert("x");
    EXPECT_EQ(t.Text(), "x") << "typing replaces the selection";
    t.Select(0, 1);
    t.Backspace();
    EXPECT_EQ(t.Text(), "");
    t.Backspace();
    t.Delete();
    EXPECT_EQ(t.Text(), "");
}

TEST(TextBuffer, RefusesControlBytesBrokenSequencesAndOverflow) {
    TextBuffer t(6);
    // The literal is split because a hex escape takes every hex digit after it and would swallow
    // the c.
    t.Insert("a\tb\n\x7f"
             "c");
    EXPECT_EQ(t.Text(), "abc");
    t.Insert("\xC3"); // half a character
    t.Insert("\xFF\xFE");
    // Overlong "/", a UTF-16 surrogate, a code point past U+10FFFF.
    t.Insert("\xC0\xAF"
             "\xE0\x80\xAF"
             "\xED\xA0\x80"
             "\xF4\x90\x80\x80");
    // Three of the 6 bytes are still free, so the lone lead byte and the surrogate were refused
    // for their form, not their length.
    EXPECT_EQ(t.Text(), "abc");
    t.Insert("déf"); // 4 bytes, 3 fit: "dé" and not half of f
    EXPECT_EQ(t.Text(), "abcdé");
    t.Insert("€");
    EXPECT_EQ(t.Text(), "abcdé") << "a 3-byte character does not fit in 1 byte";
    t.Select(1, 4); // inside é: snapped to its start
    EXPECT_EQ(t.SelectionEnd(), 4);
    // The letters a to d take bytes 0 to 3 and é bytes 4 and 5; a selection ending at 5 would cut
    // é in two when replaced.
    t.Select(0, 5);
    EXPECT_EQ(t.SelectionEnd(), 4) << "offset 5 falls inside é";
}
