// The Properties window in the running editor: its controls, the mapping between controls
// and grains in both directions, the bar colours and texts, "Stretch" and "Extend".
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/soundWave.h"
#include "interface/Button.h"
#include "interface/CheckBox.h"
#include "interface/Slider.h"
#include "interface/StringView.h"
#include "synthesis/grainGroup.h"
#include "synthesis/history.h"
#include "synthesis/table.h"
#include "tests/ui/ui_fixture.h"
#include "ui/colors.h"

namespace {

// Checks the traffic between grains and controls in the Properties window. In one direction a test
// writes a grain into the table, calls SelectionChanged and reads the controls; in the other it
// sets controls, has the window handle a message and reads the grain back. When no grain is
// selected, the model grain takes the values. Destination and source coordinates are fractions of
// the whole sounds, so ratios and tune depend on both lengths, which have to be set before a grain
// is selected or a control changed. Posted messages and clicks are followed by Idle() before their
// results are read.
struct Grain {
    float x0, y0, x1, y1;
};

class PropertiesWindow : public UiTest {
protected:
    attribsWin* W() { return UiTest::Properties(); }
    // The cast is unchecked, so the name has to be that of a slider in this window.
    BSlider* Slider(const char* name) { return static_cast<BSlider*>(ViewOf(W(), name)); }
    BCheckBox* Reverse() { return static_cast<BCheckBox*>(ViewOf(W(), "X")); }
    const char* ZoneText() {
        auto* zone = static_cast<BStringView*>(ViewOf(W(), "Zone"));
        return Locked<const char*>(W(), [&] { return zone->Text(); });
    }
    table* Motif() { return app->GetMotif(); }

    // Both sounds silent, of these lengths in seconds at 44100 Hz.
    void SetLengths(float sourceSeconds, float destinationSeconds) {
        // A length of 2 s gives 88200 frames. A failing ASSERT leaves this helper, not the test
        // that called it.
        ASSERT_TRUE(app->GetSource()->Set(long(sourceSeconds * 44100), 44100, true));
        ASSERT_TRUE(app->GetDestination()->Set(long(destinationSeconds * 44100), 44100, false));
    }
    // Appends a selected grain, as the tools do, and sends the selection notice.
    void Select(Grain g) {
        {
            // The inner block releases the table before the selection notice goes out.
            table::Locker lock(Motif());
            Motif()->AddNode();
            // AddNode leaves the new node selected, which is how it is reached here.
            grainNode* n = Motif()->Selection();
            n->destStart = g.x0, n->srcStart = g.y0, n->destEnd = g.x1, n->srcEnd = g.y1;
            n->volume = 1, n->pan = 0.5f;
        }
        // Duration and ratio were not filled in above: handling this notice derives them from the
        // end points.
        app->SelectionChanged();
        Idle();
    }
    // A copy of the selected grain, or else the model grain.
    grainNode Target() {
        // The copy is made under the lock, so callers can read its values after the lock is gone.
        // Its next pointer still refers to the live list and should not be followed.
        table::Locker lock(Motif());
        grainNode* s = Motif()->Selection();
        return s ? *s : *Motif()->Modele();
    }
    // Copies come in list order, which lets a test compare the grains before and after a command
    // index by index.
    std::vector<grainNode> Grains() {
        table::Locker lock(Motif());
        std::vector<grainNode> all;
        for (grainNode* g = Motif()->Root(); g; g = g->next)
            all.push_back(*g);
        return all;
    }
    // Sets controls from code, then has the window take them as a user's change would.
    void Change(const std::function<void()>& set) {
        // All the values are set under one lock and announced by one message, so the window takes
        // them together. Controls that were not set are applied too, with the values they already
        // had.
        Locked(W(), set);
        ASSERT_EQ(W()->PostMessage(MSG_SLIDER_CHANGED), B_OK);
        Idle();
    }
    // The frame's centre is passed as window coordinates, which holds as long as the panel sits at
    // the window's origin. For "Stretch", (10, 300) to (120, 320) gives a click at (65, 310).
    void Press(BButton* button) {
        BRect f = Locked<BRect>(W(), [&] { return button->Frame(); });
        display->Click(W(), BPoint((f.left + f.right) / 2, (f.top + f.bottom) / 2));
        Idle();
    }
    BButton* Button(const char* label) {
        // Both are named "Go": told apart by their labels.
        return Locked<BButton*>(W(), [&]() -> BButton* {
            BView* panel = W()->ChildAt(0);
            for (int32 i = 0; i < panel->CountChildren(); i++) {
                auto* b = dynamic_cast<BButton*>(panel->ChildAt(i));
                if (b && std::strcmp(b->Label(), label) == 0) return b;
            }
            // Null when no button has this label; Press() needs a real button.
            return nullptr;
        });
    }
    // Compared before and after an action, this count tells whether the main window was drawn
    // again.
    int32 MainPresents() { return display->PresentCount(MainWindow()); }
};

} // namespace

// The Properties window as the user first sees it: where it comes, as a floating window
// that leaves the keyboard with the main window, how far each control reaches, and its
// picture (labels, range texts, hash marks, bar colours, places, the model grain's values).
TEST_F(PropertiesWindow, TheWindowFloatsBesideTheMainWindowAndLooksAsRecorded) {
    EXPECT_EQ(display->TitleOf(W()), "Properties");
    EXPECT_EQ(display->FrameOf(W()), BRect(20, 200, 151, 560));
    const std::vector<std::string> shown = display->ShownTitles();
    auto at = [&](const char* title) { return std::find(shown.begin(), shown.end(), title); };
    ASSERT_NE(at("Properties"), shown.end());
    EXPECT_GT(at("Properties"), at("Poudrelle"));
    display->Click(W(), BPoint(125, 5)); // beside the controls
    Idle();
    EXPECT_TRUE(display->HasKeyboard(MainWindow()));

    struct Reach {
        const char* name;
        int32 min, max;
    } reaches[] = {{"Tim", 1, 10000},
                   {"Tra", -9600, 9600},
                   {"Pan", 0, 1000},
                   {"Vol", 0, 1000},
                   {"Dur", 1, 60}};
    for (const Reach& r : reaches) {
        int32 lo = 0, hi = 0;
        Locked(W(), [&] { Slider(r.name)->GetLimits(&lo, &hi); });
        EXPECT_EQ(lo, r.min) << r.name;
        EXPECT_EQ(hi, r.max) << r.name;
    }
    EXPECT_TRUE(LooksAsRecorded(W(), "properties"));
}

// The ratio is 2^(cents / 1200) times destination length over source length, negative when
// reversed. At 0 cents a 2 s source against a 1 s destination gives 0.5, because crossing the
// whole destination covers just half of the source.
TEST_F(PropertiesWindow, TuneAndReverseGiveTheRatioAgainstBothLengths) {
    struct Case {
        float sourceSeconds, destinationSeconds;
        int32 cents;
        bool reverse;
        float ratio;
    } cases[] = {
        {1, 1, 1200, false, 2}, {1, 1, 1200, true, -2}, {1, 1, -1200, false, 0.5f},
        {2, 1, 0, false, 0.5f}, {1, 2, 0, false, 2},    {1, 1, 0, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sourceSeconds << " s / " << c.destinationSeconds
                                        << " s, " << c.cents << " cents");
        SetLengths(c.sourceSeconds, c.destinationSeconds);
        Change([&] {
            Slider("Tra")->SetValue(c.cents);
            Reverse()->SetValue(c.reverse ? 1 : 0);
        });
        // No grain exists in this test, so the result lands in the model grain.
        EXPECT_FLOAT_EQ(Motif()->Modele()->ratio, c.ratio);
    }
}

TEST_F(PropertiesWindow, ASelectedGrainShowsItsDurationSlopeAndDirection) {
    Select({0.1f, 0.2f, 0.3f, 0.1f});
    grainNode g = Target();
    EXPECT_NEAR(g.duration, 0.2f, 1e-6);
    EXPECT_NEAR(g.ratio, -0.5f, 1e-6);
    EXPECT_EQ(Locked<int32>(W(), [&] { return Reverse()->Value(); }), 1);
    EXPECT_EQ(Locked<int32>(W(), [&] { return Slider("Tra")->Value(); }), -1200);
    EXPECT_NEAR(Locked<float>(W(), [&] { return Slider("Tim")->Position(); }), 0.2f, 1e-4);

    // Against a source twice as long the same slope plays at its own speed.
    SetLengths(2, 1);
    app->SelectionChanged();
    Idle(); // the Properties window shows it on its own thread
    EXPECT_EQ(Locked<int32>(W(), [&] { return Slider("Tra")->Value(); }), 0);
}

TEST_F(PropertiesWindow, ShowingAGrainSendsNothingAndLeavesItWhereItIs) {
    // A speed of 1.5 is 701.955 cents; had the controls sent their message, the grain's
    // end point would have snapped to 701 cents.
    Select({0.1f, 0.2f, 0.5f, 0.8f});
    grainNode g = Target();
    // The slope is (0.8 - 0.2) / (0.5 - 0.1) = 1.5. Applying 701 cents would give about 1.49917
    // and move srcEnd to about 0.79967, which these comparisons would catch.
    EXPECT_FLOAT_EQ(g.destEnd, 0.5f);
    EXPECT_FLOAT_EQ(g.srcEnd, 0.8f);
    EXPECT_FLOAT_EQ(g.ratio, 1.5f);
    EXPECT_EQ(Locked<int32>(W(), [&] { return Slider("Tra")->Value(); }), 701);
}

TEST_F(PropertiesWindow, AGrainWithoutExtentInTimeKeepsItsRatio) {
    Select({0.3f, 0.2f, 0.5f, 0.4f}); // ratio 1
    for (Grain g : {Grain{0.4f, 0.2f, 0.4f, 0.7f}, Grain{0.4f, 0.2f, 0.4f, 0.2f}}) {
        {
            table::Locker lock(Motif());
            grainNode* s = Motif()->Selection();
            s->destStart = g.x0, s->srcStart = g.y0, s->destEnd = g.x1, s->srcEnd = g.y1;
            s->ratio = -0.75f;
        }
        app->SelectionChanged();
        Idle();
        grainNode shown = Target();
        EXPECT_EQ(shown.duration, 0);
        EXPECT_EQ(shown.ratio, -0.75f);
        EXPECT_EQ(Locked<int32>(W(), [&] { return Slider("Tra")->Value(); }), 0);
        EXPECT_EQ(Locked<int32>(W(), [&] { return Reverse()->Value(); }), 1);
    }
    // A flat grain (no extent in the source) is slowed as far as the tune goes.
    {
        table::Locker lock(Motif());
        grainNode* s = Motif()->Selection();
        s->destStart = 0.1f, s->srcStart = 0.5f, s->destEnd = 0.6f, s->srcEnd = 0.5f;
    }
    app->SelectionChanged();
    Idle();
    EXPECT_EQ(Target().ratio, 0);
    EXPECT_EQ(Locked<int32>(W(), [&] { return Slider("Tra")->Value(); }), -9600);
}

TEST_F(PropertiesWindow, ChangingAControlMovesTheSelectedGrainsEndPoint) {
    Select({0.1f, 0.2f, 0.3f, 0.4f});
    // Counted after Select() has gone idle, so that the redraw for the selection is not mistaken
    // for the one under test.
    int32 presents = MainPresents();
    Change([&] {
        Slider("Tim")->SetValue(5000); // position 4999 / 9999
        Slider("Tra")->SetValue(-1200);
        Reverse()->SetValue(1);
        Slider("Vol")->SetValue(0);
        Slider("Pan")->SetValue(250);
    });
    grainNode g = Target();
    float duration = 4999.0f / 9999.0f;
    EXPECT_FLOAT_EQ(g.destStart, 0.1f);
    EXPECT_FLOAT_EQ(g.srcStart, 0.2f);
    EXPECT_FLOAT_EQ(g.duration, duration);
    EXPECT_FLOAT_EQ(g.ratio, -0.5f);
    // The start point stays fixed and the end point is rebuilt from duration and ratio. The source
    // end comes to 0.2 - 0.249975, about -0.05, so it is not clipped at the start of the sound.
    EXPECT_FLOAT_EQ(g.destEnd, 0.1f + duration);
    EXPECT_FLOAT_EQ(g.srcEnd, 0.2f - duration * 0.5f);
    // The low end of the volume slider stands for a volume of 0.1, not for silence.
    EXPECT_FLOAT_EQ(g.volume, 0.1f);
    EXPECT_FLOAT_EQ(g.pan, 0.25f);
    EXPECT_GT(MainPresents(), presents) << "the pattern view shows the moved grain";
    // The model grain is not touched while a grain is selected.
    EXPECT_FLOAT_EQ(Motif()->Modele()->volume, 1);
}

// Half-tones are cents / 100 cut toward zero: -50 gives 0, -150 gives -1 and 701 gives 7.
TEST_F(PropertiesWindow, TextsFollowTheTuneAndTheLength) {
    struct Case {
        int32 cents;
        const char* zone;
    } cases[] = {
        {-50, "0 half-tones"}, {-150, "-1 half-tones"}, {701, "7 half-tones"}, {0, "0 half-tones"}};
    for (const Case& c : cases) {
        Change([&] { Slider("Tra")->SetValue(c.cents); });
        EXPECT_STREQ(ZoneText(), c.zone) << c.cents;
    }
    Change([&] { Slider("Dur")->SetValue(12); });
    EXPECT_STREQ(Locked<const char*>(W(), [&] { return Slider("Dur")->Label(); }), "12 s");
}

TEST_F(PropertiesWindow, PanAndVolumeColourTheirBars) {
    struct Case {
        int32 pan, volume;
        rgb_color panBar, volumeBar;
    } cases[] = {
        {500, 500, make_color(127, 0, 128), make_color(159, 96, 160)},
        {0, 1000, make_color(0, 127, 255), make_color(0, 127, 255)},
        {1000, 1000, make_color(255, 127, 0), make_color(255, 127, 0)},
        {1000, 0, make_color(255, 127, 0), kFaceColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pan " << c.pan << ", volume " << c.volume);
        Change([&] {
            Slider("Pan")->SetValue(c.pan);
            Slider("Vol")->SetValue(c.volume);
        });
        BSlider* pan = Slider("Pan");
        BSlider* volume = Slider("Vol");
        EXPECT_COLOR(Locked<rgb_color>(W(), [&] { return pan->BarColor(); }), c.panBar.red,
                     c.panBar.green, c.panBar.blue);
        EXPECT_COLOR(Locked<rgb_color>(W(), [&] { return volume->BarColor(); }), c.volumeBar.red,
                     c.volumeBar.green, c.volumeBar.blue);
        // On screen, at the bar's far end (right of the thumb for a low value, left of it
        // for a high one).
        for (BSlider* s : {pan, volume}) {
            BRect bar = Locked<BRect>(W(), [&] { return s->BarFrame(); });
            bool low = Locked<int32>(W(), [&] { return s->Value(); }) < 500;
            int x = low ? int(bar.right) - 2 : int(bar.left) + 2;
            rgb_color want = s == pan ? c.panBar : c.volumeBar;
            EXPECT_COLOR(Pixel(s, x, int(bar.top + bar.bottom) / 2), want.red, want.green,
                         want.blue);
        }
    }
}

TEST_F(PropertiesWindow, PanDraggedToTheLeftEndChangesOnlyTheModelGrain) {
    BSlider* pan = Slider("Pan");
    BRect thumb = Locked<BRect>(W(), [&] { return pan->ThumbFrame(); });
    // ThumbFrame is in the slider's coordinates, while Drag takes those of the window.
    BPoint grab = Locked<BPoint>(W(), [&] {
        return pan->ConvertToWindow(BPoint((thumb.left + thumb.right) / 2, thumb.top + 6));
    });
    int32 presents = MainPresents();
    // The last point, x = 2, lies left of the slider, which starts at x = 10. The value therefore
    // stops at its minimum, and the pan can be compared with exactly 0.
    display->Drag(W(), {{grab, 1}, {BPoint(grab.x - 30, grab.y), 1}, {BPoint(2, grab.y), 1}});
    Idle();
    EXPECT_EQ(Motif()->Modele()->pan, 0);
    // The list is still empty: changing the model grain adds no grain to the pattern.
    EXPECT_EQ(Motif()->Root(), nullptr);
    EXPECT_COLOR(Locked<rgb_color>(W(), [&] { return pan->BarColor(); }), 0, 127, 255);
    // With no selected grain to move, the main window has nothing to draw again.
    EXPECT_EQ(MainPresents(), presents);
}

TEST_F(PropertiesWindow, StretchMakesASilentDestinationAndKeepsTheGrains) {
    Select({0.1f, 0.2f, 0.3f, 0.4f});
    Select({0.5f, 0.5f, 0.9f, 0.1f});
    {
        soundWave* d = app->GetDestination();
        // The direct write to the samples stands between this call and its counterpart. One sample
        // that is not zero is enough to show later that the old contents are gone.
        d->pas_touche();
        d->SampleL()[5] = 1000;
        d->touche();
    }
    std::vector<grainNode> before = Grains();
    // No slider message is sent: "Stretch" has to read the length from the slider when it is
    // pressed.
    Locked(W(), [&] { Slider("Dur")->SetValue(5); });
    Press(Button("Stretch"));

    soundWave* d = app->GetDestination();
    EXPECT_EQ(d->Length(), 220500);
    EXPECT_EQ(d->SampleRate(), 44100);
    EXPECT_FALSE(d->IsMono());
    // One flag for all 220500 frames, so a failure is reported once and not for each sample.
    bool silent = true;
    for (int32 i = 0; i < d->Length(); i++)
        silent = silent && !d->SampleL(i) && !d->SampleR(i);
    EXPECT_TRUE(silent);
    EXPECT_EQ(Motif()->Selection(), nullptr);
    std::vector<grainNode> after = Grains();
    ASSERT_EQ(after.size(), before.size());
    // The fractions stay exactly equal, so the grains spread out in time: a start at 0.1 moves
    // from 0.1 s in a 1 s destination to 0.5 s in one of 5 s.
    for (size_t i = 0; i < after.size(); i++) {
        EXPECT_EQ(after[i].destStart, before[i].destStart);
        EXPECT_EQ(after[i].srcStart, before[i].srcStart);
        EXPECT_EQ(after[i].destEnd, before[i].destEnd);
        EXPECT_EQ(after[i].srcEnd, before[i].srcEnd);
    }
    // The controls (the last grain's: ratio -1) went into the model grain, its ratio now
    // against the new length.
    EXPECT_FLOAT_EQ(Motif()->Modele()->ratio, -5);
}

TEST_F(PropertiesWindow, ExtendKeepsEveryGrainAtItsTimeInSeconds) {
    // The factor is the old length over the new one. From 1 s to 2 s a start at 0.1 becomes 0.05,
    // and 0.05 * 2 s is again 0.1 s.
    struct Case {
        float fromSeconds;
        int32 toSeconds;
        float factor;
    } cases[] = {{1, 2, 0.5f}, {2, 1, 2}, {3, 4, 0.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromSeconds << " s to " << c.toSeconds << " s");
        // A new pattern for each case, so that grains of the previous one do not join in.
        Command(MSG_NEW_PATTERN);
        // Set before the grains are selected, because their ratio and the tune shown for it are
        // worked out against these lengths.
        SetLengths(1, c.fromSeconds);
        Select({0.1f, 0.2f, 0.3f, 0.4f});
        Select({0.6f, 0.5f, 0.8f, 0.1f});
        std::vector<grainNode> before = Grains();
        Locked(W(), [&] { Slider("Dur")->SetValue(c.toSeconds); });
        Press(Button("Extend"));
        EXPECT_EQ(app->GetDestination()->Length(), c.toSeconds * 44100);
        EXPECT_EQ(Motif()->Selection(), nullptr);
        std::vector<grainNode> after = Grains();
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); i++) {
            // Not clipped: from 2 s to 1 s the second grain runs out to 1.6.
            EXPECT_FLOAT_EQ(after[i].destStart, before[i].destStart * c.factor);
            EXPECT_FLOAT_EQ(after[i].destEnd, before[i].destEnd * c.factor);
            EXPECT_EQ(after[i].srcStart, before[i].srcStart);
            EXPECT_EQ(after[i].srcEnd, before[i].srcEnd);
            // The stored ratio and duration are carried over as they were, even though the width
            // on the destination scales, from 0.2 to 0.1 for the first grain of the first case.
            EXPECT_EQ(after[i].ratio, before[i].ratio);
            EXPECT_EQ(after[i].duration, before[i].duration);
        }
    }
}

// While the button is held a slider follows the pointer wherever it goes, out of the narrow
// window too, and the labels follow their sliders as they move.
TEST_F(PropertiesWindow, SlidersFollowThePointerOutOfTheWindowAndTheirLabelsFollow) {
    BSlider* pan = Slider("Pan");
    BSlider* length = Slider("Dur");
    auto grabOf = [&](BSlider* s) {
        return Locked<BPoint>(W(), [&] {
            BRect thumb = s->ThumbFrame();
            return s->ConvertToWindow(BPoint((thumb.left + thumb.right) / 2, thumb.top + 6));
        });
    };
    BPoint grab = grabOf(pan);
    display->Press(W(), grab);
    display->Move(W(), BPoint(grab.x + 20, grab.y), 1);
    Idle();
    const int32 inside = Locked<int32>(W(), [&] { return pan->Value(); });
    EXPECT_GT(inside, 500);
    display->Move(W(), BPoint(grab.x + 600, grab.y + 40), 1); // far right of the window
    Idle();
    EXPECT_EQ(Locked<int32>(W(), [&] { return pan->Value(); }), 1000);
    display->Release(W(), BPoint(grab.x + 600, grab.y + 40));
    Idle();
    EXPECT_FLOAT_EQ(Motif()->Modele()->pan, 1);

    // The length's label says the seconds while the thumb moves, before any release.
    grab = grabOf(length);
    display->Press(W(), grab);
    display->Move(W(), BPoint(grab.x + 600, grab.y), 1);
    Idle();
    EXPECT_STREQ(Locked<const char*>(W(), [&] { return length->Label(); }), "60 s");
    EXPECT_EQ(Locked<const char*>(W(), [&] { return length->UpdateText(); }), nullptr);
    display->Release(W(), BPoint(grab.x + 600, grab.y));
    Idle();
}

TEST_F(PropertiesWindow, AGroupIsEditedRelativelyAndHasItsOwnButtons) {
    SetLengths(1, 1);
    EXPECT_TRUE(Locked<bool>(W(), [&] { return ViewOf(W(), "Align")->IsHidden(); }));
    const float height = Locked<float>(W(), [&] { return W()->Bounds().bottom; });
    Select({0.1f, 0.2f, 0.3f, 0.4f}); // slope 1
    Select({0.5f, 0.5f, 0.6f, 0.7f}); // slope 2
    Select({0.2f, 0.8f, 0.4f, 0.7f}); // falls, slope -0.5
    {
        table::Locker lock(Motif());
        int i = 0;
        for (grainNode* g = Motif()->Root(); g; g = g->next, ++i)
            g->volume = 0.3f + 0.3f * float(i), g->pan = 0.2f + 0.3f * float(i);
    }
    grainGroup::PickAll(*Motif()); // the last grain stays the one shown
    app->SelectionChanged();
    Idle();
    EXPECT_FALSE(Locked<bool>(W(), [&] { return ViewOf(W(), "Align")->IsHidden(); }));
    EXPECT_GT(Locked<float>(W(), [&] { return W()->Bounds().bottom; }), height);

    // The shown grain's volume 0.9 goes to 1 by the slider (+0.1): each moves by as much.
    Change([&] { Slider("Vol")->SetValue(1000); });
    std::vector<grainNode> g = Grains();
    EXPECT_NEAR(g[0].volume, 0.4f, 1e-5);
    EXPECT_NEAR(g[1].volume, 0.7f, 1e-5);
    EXPECT_NEAR(g[2].volume, 1.0f, 1e-5);
    EXPECT_FLOAT_EQ(g[0].pan, 0.2f); // only the control that moved
    EXPECT_EQ(g[0].destEnd, 0.3f);
    // Pan by -0.6 from the shown 0.8: clamped at the left end.
    Change([&] { Slider("Pan")->SetValue(200); });
    g = Grains();
    EXPECT_FLOAT_EQ(g[0].pan, 0.0f);
    EXPECT_NEAR(g[1].pan, 0.0f, 1e-5);
    EXPECT_NEAR(g[2].pan, 0.2f, 1e-5);
    // An octave up doubles every slope from its start; Reverse flips each.
    Change([&] { Slider("Tra")->SetValue(Slider("Tra")->Value() + 1200); });
    g = Grains();
    EXPECT_NEAR(g[0].srcEnd, 0.6f, 1e-5);
    EXPECT_NEAR(g[1].srcEnd, 0.9f, 1e-5);
    EXPECT_EQ(g[0].destEnd, 0.3f);
    Change([&] { Reverse()->SetValue(Reverse()->Value() ? 0 : 1); });
    g = Grains();
    EXPECT_NEAR(g[0].srcStart, 0.6f, 1e-5);
    EXPECT_NEAR(g[0].srcEnd, 0.2f, 1e-5);

    Press(Button("Align start"));
    for (const grainNode& n : Grains())
        EXPECT_FLOAT_EQ(n.destStart, 0.1f);
    EXPECT_EQ(app->History().UndoLabel(), "Undo align start");
}
