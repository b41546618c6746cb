// The nine tools in the pattern view, by scripted presses, drags and releases, and the
// view's keys. The view's plane is 400 × 400 pixels, so pixel p stands for p / 400.
#include <algorithm>

#include "interface/ScrollBar.h"
#include "interface/Slider.h"
#include "kernel/Clock.h"

#include "pattern_fixture.h"

namespace {

using Path = std::vector<BPrivate::HeadlessDisplay::Step>;

// A press at `at`, the pointer held there while the loop takes `passes` positions in all,
// then the release.
Path Held(BPoint at, int passes) {
    return Path(size_t(passes), {at, 1});
}

// The second of a row of labels: a 1 s plane zoomed by f labels it 0.2 / f.
std::string Second(const std::vector<std::string>& labels) {
    return labels.at(1);
}

} // namespace

class PatternToolsTest : public PatternTest {
protected:
    void SetUp() override {
        PatternTest::SetUp();
        MakeView(414, 414);
    }
    void ExpectPoint(float x, float y, float ex, float ey) {
        EXPECT_FLOAT_EQ(x, ex);
        EXPECT_FLOAT_EQ(y, ey);
    }
};

// The selected grain runs from pixel (100, 100) to (300, 300).
TEST_F(PatternToolsTest, SelectReachesAnEndPointStrictlyWithinFivePixels) {
    struct Case {
        BPoint press;
        bool startMoves, endMoves;
    } cases[] = {
        {BPoint(104, 96), true, false},   {BPoint(96, 104), true, false},
        {BPoint(105, 100), false, false}, {BPoint(100, 95), false, false},
        {BPoint(304, 296), false, true},  {BPoint(200, 200), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.press.x << "," << c.press.y);
        Add(0.25f, 0.25f, 0.75f, 0.75f);
        Drag({{c.press, 1}, {BPoint(c.press.x + 20, c.press.y + 40), 1}});
        grainNode g = Grains().back();
        if (c.startMoves)
            ExpectPoint(g.destStart, g.srcStart, (c.press.x + 20) / 400, (c.press.y + 40) / 400);
        else
            ExpectPoint(g.destStart, g.srcStart, 0.25f, 0.25f);
        if (c.endMoves)
            ExpectPoint(g.destEnd, g.srcEnd, (c.press.x + 20) / 400, (c.press.y + 40) / 400);
        else
            ExpectPoint(g.destEnd, g.srcEnd, 0.75f, 0.75f);
        EXPECT_FALSE(CursorShown());
        Command(MSG_NEW_PATTERN);
    }
}

TEST_F(PatternToolsTest, BothEndsInReachDragTheStartAndADragEndsLeftToRight) {
    Add(0.25f, 0.25f, 0.2575f, 0.255f); // (100, 100) to (103, 102)
    Drag({{BPoint(101, 101), 1}, {BPoint(150, 150), 1}, {BPoint(200, 200), 1}});
    // The start went to (200, 200), past the end: the two were swapped.
    grainNode g = Grains().back();
    ExpectPoint(g.destStart, g.srcStart, 0.2575f, 0.255f);
    ExpectPoint(g.destEnd, g.srcEnd, 0.5f, 0.5f);
}

TEST_F(PatternToolsTest, LineDrawsFromThePressAndEndsLeftToRight) {
    Tool(2);
    Drag({{BPoint(300, 100), 1}, {BPoint(200, 200), 1}, {BPoint(100, 300), 1}});
    ASSERT_EQ(Grains().size(), 1u);
    grainNode g = Selected();
    ExpectPoint(g.destStart, g.srcStart, 0.25f, 0.75f);
    ExpectPoint(g.destEnd, g.srcEnd, 0.75f, 0.25f);
    EXPECT_EQ(g.windowed, 0);
    EXPECT_FALSE(CursorShown());
}

TEST_F(PatternToolsTest, LineClickWithoutMotionLeavesAGrainOfOnePoint) {
    {
        table::Locker lock(app->GetMotif());
        app->GetMotif()->Modele()->volume = 0.7f;
        app->GetMotif()->Modele()->pan = 0.2f;
    }
    Tool(2);
    Click(BPoint(200, 100));
    ASSERT_EQ(Grains().size(), 1u);
    ASSERT_TRUE(HasSelection());
    grainNode g = Selected();
    ExpectPoint(g.destStart, g.srcStart, 0.5f, 0.25f);
    ExpectPoint(g.destEnd, g.srcEnd, 0.5f, 0.25f);
    EXPECT_FLOAT_EQ(g.volume, 0.7f);
    EXPECT_FLOAT_EQ(g.pan, 0.2f);
}

TEST_F(PatternToolsTest, StampAddsTheModelGrainAtTheRelease) {
    Add(0.1f, 0.1f, 0.2f, 0.2f);
    Tool(1);
    Drag({{BPoint(10, 10), 1}, {BPoint(80, 120), 1}}); // released at (0.2, 0.3)
    ASSERT_EQ(Grains().size(), 2u);
    grainNode g = Selected();
    ExpectPoint(g.destStart, g.srcStart, 0.2f, 0.3f);
    ExpectPoint(g.destEnd, g.srcEnd, 0.7f, 0.8f);
    EXPECT_EQ(g.windowed, 0);
    EXPECT_FLOAT_EQ(g.volume, 1);
    EXPECT_FLOAT_EQ(g.pan, 0.5f);
    EXPECT_FALSE(CursorShown());
}

TEST_F(PatternToolsTest, StampPressOnlyDropsTheSelectionAndAStrayReleaseAddsNothing) {
    Add(0.1f, 0.1f, 0.2f, 0.2f);
    Tool(1);
    Locked(win, [&] { display->Press(win, BPoint(80, 120)); });
    Idle();
    EXPECT_FALSE(HasSelection());
    EXPECT_EQ(Grains().size(), 1u);
    EXPECT_TRUE(CursorShown()); // the stamp's cursor while the button is held
    display->Release(win, BPoint(80, 120));
    Idle();
    EXPECT_EQ(Grains().size(), 2u);
    EXPECT_FALSE(CursorShown());
    // A release that no press in the view began.
    display->Release(win, BPoint(200, 200));
    Idle();
    EXPECT_EQ(Grains().size(), 2u);
    EXPECT_FALSE(CursorShown());
}

TEST_F(PatternToolsTest, SprayAddsOneWindowedGrainAPassAndLeavesNoneSelected) {
    Tool(3);
    const int passes = 40;
    Drag(Held(BPoint(100, 200), passes));
    std::vector<grainNode> all = Grains();
    ASSERT_EQ(all.size(), size_t(passes));
    EXPECT_FALSE(HasSelection());
    for (const grainNode& g : all) {
        ExpectPoint(g.destStart, g.srcStart, 0.25f, 0.5f);
        EXPECT_EQ(g.windowed, 1);
        EXPECT_GE(g.pan, 0);
        EXPECT_LE(g.pan, 1);
        // Model length 0.5 / 25 times 0.5 to 0.995, at the model's slope of 1.
        float length = g.destEnd - g.destStart;
        EXPECT_GE(length, 0.01f - 1e-6f);
        EXPECT_LE(length, 0.0199f + 1e-6f);
        EXPECT_NEAR(g.srcEnd - g.srcStart, length, 1e-6f);
        // Derived at once: no selection notice ever comes for a sprayed grain.
        EXPECT_EQ(g.duration, length);
        EXPECT_NEAR(g.ratio, 1, 1e-4f);
        EXPECT_GE(g.volume, 0.5f);
        EXPECT_LT(g.volume, 1);
    }
    EXPECT_FALSE(CursorShown());
}

TEST_F(PatternToolsTest, SprayedPansAboveOneAreClampedToOne) {
    {
        table::Locker lock(app->GetMotif());
        app->GetMotif()->Modele()->pan = 0.9f;
    }
    Tool(3);
    Drag(Held(BPoint(100, 200), 200));
    int atOne = 0;
    for (const grainNode& g : Grains()) {
        EXPECT_GE(g.pan, 0.4f - 1e-6f);
        EXPECT_LE(g.pan, 1.0f);
        atOne += g.pan == 1.0f;
    }
    EXPECT_GT(atOne, 0);
}

TEST_F(PatternToolsTest, EraserRemovesOneGrainAPassAndNothingOverEmptySpace) {
    Add(0.25f, 0.25f, 0.75f, 0.75f);
    Add(0.25f, 0.25f, 0.75f, 0.75f);
    Add(0.25f, 0.25f, 0.75f, 0.75f);
    Tool(4);
    Drag(Held(BPoint(300, 50), 5)); // far from the grains
    EXPECT_EQ(Grains().size(), 3u);
    Drag(Held(BPoint(200, 200), 2)); // on them: two passes, two grains
    EXPECT_EQ(Grains().size(), 1u);
    EXPECT_FALSE(HasSelection());
    EXPECT_FALSE(CursorShown());
}

// On a virtual clock the loops do not wait, and the clock counts what they asked for: one
// sleep a pass, 2 ms for the drag and the spray, 1 ms for the eraser.
TEST_F(PatternToolsTest, TrackingLoopsSleepTheirIntervalOncePerPass) {
    struct Case {
        int tool;
        int passes;
        bigtime_t interval;
    } cases[] = {{2, 12, 2000}, {3, 7, 2000}, {4, 9, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        Tool(c.tool);
        BPrivate::VirtualClock clock;
        // The line's drag reads the press position first, then one position a pass.
        Path path;
        for (int i = 0; i < c.passes; i++)
            path.push_back({BPoint(100 + 10.f * i, 100), 1});
        Drag(path);
        EXPECT_EQ(clock.SnoozeCount(), c.passes);
        EXPECT_EQ(clock.SnoozedTime(), c.passes * c.interval);
    }
}

// The zoom tools tell the main window, so they are tried in its own pattern view. The
// factors show in the labels: a 1 s plane zoomed by f labels its second line 0.2 / f.
class PatternZoomTest : public PatternTest {
protected:
    void SetUp() override {
        PatternTest::SetUp();
        UseMainView();
    }
    void Zoom(int tool, int times) {
        Tool(tool);
        for (int i = 0; i < times; i++)
            Click(BPoint(100, 100));
    }
};

TEST_F(PatternZoomTest, ZoomDoublesOrHalvesBothFactorsWithinOneTo32) {
    Zoom(5, 5);
    EXPECT_EQ(Second(DestinationLabels()), "0.006"); // 0.2 / 32 = 0.00625
    Zoom(5, 1);
    EXPECT_EQ(Second(DestinationLabels()), "0.006");
    EXPECT_EQ(Second(SourceLabels()), "0.006");
    Zoom(6, 4);
    EXPECT_EQ(Second(DestinationLabels()), "0.100");
    Zoom(6, 2);
    EXPECT_EQ(Second(DestinationLabels()), "0.200");
    EXPECT_EQ(Second(SourceLabels()), "0.200");
    EXPECT_FALSE(CursorShown());
    // From factors 1 and 4 to 2 and 8.
    Locked(win, [&] {
        MainWindow()->SetFactors(1, 4);
        view->SetAttributes(0, 0, 1, 4);
    });
    Zoom(5, 1);
    EXPECT_EQ(Second(DestinationLabels()), "0.100");
    EXPECT_EQ(Second(SourceLabels()), "0.025");
}

// A scroll bar moves the plane, never the view's own coordinates.
TEST_F(PatternZoomTest, ScrollBarsSetTheOffsetsWithoutScrollingTheView) {
    Zoom(5, 1); // half of each axis shows
    auto* bar = static_cast<BScrollBar*>(ViewOf(win, "hscroll"));
    ASSERT_NE(bar, nullptr);
    Locked(win, [&] { bar->SetValue(51); }); // offset 50 %
    Idle();
    EXPECT_EQ(Locked<BRect>(win, [&] { return view->Bounds(); }).LeftTop(), BPoint(0, 0));
    EXPECT_EQ(DestinationLabels().front(), "0.500");
    EXPECT_EQ(SourceLabels().front(), "0.000");
}

// A pattern view in a window of its own zooms that view, and tells whoever listens; the main
// window's bars and views are left as they were.
TEST_F(PatternToolsTest, ZoomInAWindowOfItsOwnZoomsThatViewOnly) {
    auto* mainBar = static_cast<BScrollBar*>(ViewOf(MainWindow(), "hscroll"));
    auto mainRange = [&] {
        float min = -1, max = -1;
        Locked(MainWindow(), [&] { mainBar->GetRange(&min, &max); });
        return std::pair(min, max);
    };
    const auto before = mainRange();
    Tool(5);
    Click(BPoint(100, 100)); // nobody listens: the view redraws itself
    EXPECT_EQ(Second(DestinationLabels()), "0.100");
    std::vector<std::pair<float, float>> told;
    Locked(win, [&] {
        view->onZoom = [&](float x, float y, float, float) { told.push_back({x, y}); };
    });
    Click(BPoint(100, 100));
    EXPECT_EQ(told, (std::vector<std::pair<float, float>>{{4, 4}}));
    Tool(6);
    Click(BPoint(100, 100));
    EXPECT_EQ(told.back(), std::pair(2.f, 2.f));
    EXPECT_EQ(mainRange(), before);
    Locked(win, [&] { view->onZoom = nullptr; });
}

TEST_F(PatternToolsTest, PlayAndStopToolsChangeNothingNorTheCursor) {
    Add(0.25f, 0.25f, 0.75f, 0.75f);
    for (int tool : {7, 8}) {
        Tool(tool);
        Locked(win, [&] { display->Press(win, BPoint(100, 100)); });
        Idle();
        EXPECT_FALSE(CursorShown());
        display->Release(win, BPoint(200, 200));
        Idle();
        EXPECT_EQ(Grains().size(), 1u);
        ExpectPoint(Grains()[0].destStart, Grains()[0].srcStart, 0.25f, 0.25f);
    }
}

// Offsets below 0 are stored as 0 by the next frame: the tools then map from 0.
TEST_F(PatternToolsTest, NegativeOffsetsAreStoredAsZeroByAFrame) {
    Attributes(-1, -1, 1, 1);
    Redraw();
    Tool(1);
    Click(BPoint(200, 100));
    ExpectPoint(Selected().destStart, Selected().srcStart, 0.5f, 0.25f);
}

TEST_F(PatternToolsTest, KeysDeleteChooseToolsAndDropTheSelection) {
    Add(0.25f, 0.25f, 0.75f, 0.75f);
    Locked(win, [&] { view->MakeFocus(true); });
    display->Key(win, "\x1b"); // Escape
    Idle();
    EXPECT_FALSE(HasSelection());
    for (int digit = 1; digit <= 9; digit++) {
        char key[2] = {char('0' + digit), 0};
        display->Key(win, key);
        Idle();
        EXPECT_EQ(app->GetActiveTool(), digit - 1);
    }
    // Delete asks the application, which removes the grain only with the select tool.
    Add(0.25f, 0.25f, 0.75f, 0.75f);
    display->Key(win, "\x7f");
    Idle();
    EXPECT_EQ(Grains().size(), 2u);
    display->Key(win, "1");
    display->Key(win, "\x08"); // Backspace
    Idle();
    EXPECT_EQ(Grains().size(), 1u);
}

// After an end-point drag the dragged grain stays selected (the release lies on the end
// point, not inside the grain), the drag is one step, and the next Properties change goes
// to that grain.
TEST_F(PatternToolsTest, AnEndPointDragKeepsItsGrainSelectedAsOneStep) {
    Add(0.5f, 0.1f, 0.9f, 0.2f);     // a neighbour the release point lies near
    Add(0.25f, 0.25f, 0.75f, 0.75f); // (100, 100) to (300, 300), selected
    app->History().Commit();         // the two grains as a step of their own
    Tool(0);
    Drag({{BPoint(300, 300), 1}, {BPoint(310, 200), 1}, {BPoint(320, 100), 1}});
    ASSERT_TRUE(HasSelection());
    ExpectPoint(Selected().destEnd, Selected().srcEnd, 0.8f, 0.25f);
    EXPECT_EQ(app->History().UndoLabel(), "Undo drag");

    Locked(Properties(),
           [&] { static_cast<BSlider*>(Properties()->FindView("Vol"))->SetValue(0); });
    ASSERT_EQ(Properties()->PostMessage(MSG_SLIDER_CHANGED), B_OK);
    Idle();
    std::vector<grainNode> grains = Grains();
    ASSERT_EQ(grains.size(), 2u);
    EXPECT_FLOAT_EQ(grains[0].volume, 1);
    EXPECT_FLOAT_EQ(grains[1].volume, 0.1f);

    // Undone: the volume, then the whole drag at once.
    app->PostMessage(MSG_UNDO);
    app->PostMessage(MSG_UNDO);
    Idle();
    grains = Grains();
    ExpectPoint(grains[1].destEnd, grains[1].srcEnd, 0.75f, 0.75f);
    EXPECT_NE(app->History().UndoLabel(), "Undo drag");
}

// The select tool's and the eraser's reach is a tenth of what the view shows on each axis,
// and never a grain where it lies out of sight. The view shows the plane from (0.5, 0.5)
// on at factor f: pixel p stands for 0.5 + p / (400 f).
TEST_F(PatternToolsTest, SelectAndEraseReachScalesWithTheZoomAndStaysInSight) {
    struct Case {
        float factor;
        float x0, y0, x1, y1; // the grain, on the plane
        BPoint click;
        bool reached;
    } cases[] = {
        // Zoom 1, the whole plane shown: table::Select's 0.1 of the plane.
        {1, 0.1f, 0.1f, 0.9f, 0.9f, BPoint(200, 230), true},  // 0.053 from the line
        {1, 0.1f, 0.1f, 0.9f, 0.9f, BPoint(200, 260), false}, // 0.106
        // Zoom 4: a tenth of a quarter of the plane.
        {4, 0.5f, 0.5f, 0.75f, 0.75f, BPoint(100, 130), true},  // 0.053 of the view
        {4, 0.5f, 0.5f, 0.75f, 0.75f, BPoint(100, 160), false}, // 0.106 (0.027 of the plane)
        // Near enough, but its nearest point lies below what is shown.
        {4, 0.55f, 0.8f, 0.8f, 0.745f, BPoint(350, 399), false},
        // Zoom 32.
        {32, 0.5f, 0.5f, 0.52f, 0.52f, BPoint(100, 110), true},
        {32, 0.5f, 0.5f, 0.52f, 0.52f, BPoint(100, 160), false},
    };
    for (int tool : {0, 4}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "tool " << tool << ", zoom " << c.factor << ", "
                                            << c.click.x << "," << c.click.y);
            Command(MSG_NEW_PATTERN);
            Add(c.x0, c.y0, c.x1, c.y1);
            DeSelect();
            const float offset = c.factor == 1 ? 0 : 50;
            Attributes(offset, offset, c.factor, c.factor);
            Tool(tool);
            Click(c.click);
            if (tool == 0)
                EXPECT_EQ(HasSelection(), c.reached);
            else
                EXPECT_EQ(Grains().size(), c.reached ? 0u : 1u);
        }
    }
}

// Every press and release counts, moved or not: two stamps at one pixel are two grains.
TEST_F(PatternToolsTest, TwoClicksAtOnePixelAreTwoClicks) {
    Tool(1);
    Click(BPoint(200, 200));
    Click(BPoint(200, 200));
    EXPECT_EQ(Grains().size(), 2u);
}
