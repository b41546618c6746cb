// Zoom where the pointer is: Ctrl+wheel doubles and halves both factors keeping the plane
// point under the pointer in place, +, - and 0 do the same from the keyboard, a middle-button
// drag pans; and the status bar says where the pointer is, over the plane and a wave view.
#include <cstdio>
#include <cstring>

#include "interface/ScrollBar.h"
#include "interface/StringView.h"
#include "tests/ui/pattern_fixture.h"

namespace {

class ZoomTest : public PatternTest {
protected:
    void SetUp() override {
        PatternTest::SetUp();
        UseMainView();
    }
    // The status bar's text.
    std::string Said() {
        auto* zone = dynamic_cast<BStringView*>(ViewOf(win, "Zone"));
        return Locked<std::string>(win, [&] { return std::string(zone->Text()); });
    }
    void MoveTo(BPoint p) {
        display->Move(win, origin + p);
        Idle();
    }
    // The two times of the readout over the plane.
    bool Readout(double* t, double* s) {
        return std::sscanf(Said().c_str(), "%lf s \u2190 %lf s", t, s) == 2;
    }
    float Proportion(const char* bar) {
        auto* b = dynamic_cast<BScrollBar*>(ViewOf(win, bar));
        return Locked<float>(win, [&] { return b->Proportion(); });
    }
    float Value(const char* bar) {
        auto* b = dynamic_cast<BScrollBar*>(ViewOf(win, bar));
        return Locked<float>(win, [&] { return b->Value(); });
    }
    void Key(const char* key) {
        display->Key(win, key);
        Idle();
    }
};

} // namespace

TEST_F(ZoomTest, CtrlWheelKeepsThePointUnderThePointerAndKeysZoomToo) {
    const BPoint p(300, 120);
    MoveTo(p);
    double t0, s0;
    ASSERT_TRUE(Readout(&t0, &s0)) << Said();
    struct Step {
        float notches;
        uint32 modifiers;
        float proportion;
    } steps[] = {
        {-1, B_COMMAND_KEY, 0.5f},
        {-1, B_COMMAND_KEY, 0.25f},
        {1, B_COMMAND_KEY, 0.5f},
        {-1, 0, 0.5f}, // a plain wheel scrolls, it does not zoom
    };
    for (const Step& step : steps) {
        display->Wheel(win, origin + p, 0, step.notches, step.modifiers);
        Idle();
        MoveTo(p);
        EXPECT_FLOAT_EQ(Proportion("hscroll"), step.proportion);
        EXPECT_FLOAT_EQ(Proportion("vscroll"), step.proportion);
        if (step.modifiers == 0) continue;
        double t, s;
        ASSERT_TRUE(Readout(&t, &s)) << Said();
        // The bars hold whole-percent-free values; a pixel's width at factor 4 is the slack.
        EXPECT_NEAR(t, t0, 0.003) << "the time under the pointer moved";
        EXPECT_NEAR(s, s0, 0.003);
    }
    Screenshot(win, "ctrl-wheel-zoomed");
    Locked(win, [&] { view->MakeFocus(true); });
    Key("+");
    EXPECT_FLOAT_EQ(Proportion("hscroll"), 0.25f);
    Key("-");
    EXPECT_FLOAT_EQ(Proportion("hscroll"), 0.5f);
    Key("0");
    EXPECT_FLOAT_EQ(Proportion("hscroll"), 1);
    EXPECT_FLOAT_EQ(Value("hscroll"), 1) << "factor 1 shows the whole plane";
    // Out from factor 1 nothing moves: the whole plane is shown already.
    display->Wheel(win, origin + p, 0, 1, B_COMMAND_KEY);
    Idle();
    EXPECT_FLOAT_EQ(Proportion("hscroll"), 1);
    EXPECT_FLOAT_EQ(Value("hscroll"), 1);
}

TEST_F(ZoomTest, AMiddleButtonDragPansWithoutEditing) {
    app->SetActiveTool(2); // the line tool: a left drag would draw
    Idle();
    const BPoint p(300, 150);
    display->Wheel(win, origin + p, 0, -1, B_COMMAND_KEY);
    Idle();
    MoveTo(p);
    double t0, s0;
    ASSERT_TRUE(Readout(&t0, &s0));
    const float pw = PlaneWidth();
    display->Drag(
        win, {{origin + p, 4}, {origin + p + BPoint(-25, 0), 4}, {origin + p + BPoint(-50, 0), 4}});
    Idle();
    MoveTo(p);
    double t, s;
    ASSERT_TRUE(Readout(&t, &s));
    // The plane moved left with the pointer: what lay 50 pixels right is under it now.
    EXPECT_NEAR(t - t0, 50.0 / (pw * 2), 0.003);
    EXPECT_NEAR(s, s0, 0.003);
    EXPECT_TRUE(Grains().empty()) << "the middle button drew nothing";
}

TEST_F(ZoomTest, TheStatusBarSaysWhereThePointerIsAndGivesItsTextBack) {
    // One second each: the plane's corner is 0 s of both, its middle half a second.
    MoveTo(BPoint(0, 0));
    EXPECT_EQ(Said(), "0.000 s \u2190 0.000 s");
    const float pw = PlaneWidth();
    const float ph = PlaneHeight();
    MoveTo(BPoint(pw / 2, ph / 4));
    double t, s;
    ASSERT_TRUE(Readout(&t, &s));
    EXPECT_NEAR(t, 0.5, 0.003);
    EXPECT_NEAR(s, 0.25, 0.003);
    // Over the rendered sound's wave view: the time there.
    BPoint mid = Locked<BPoint>(win, [&] { return view->ConvertToWindow(BPoint(pw / 2, -30)); });
    display->Move(win, mid);
    Idle();
    double at = -1;
    EXPECT_EQ(std::sscanf(Said().c_str(), "%lf s", &at), 1) << Said();
    EXPECT_NEAR(at, 0.5, 0.01);
    EXPECT_EQ(Said().find("\u2190"), std::string::npos);
    // Out over the menu bar: the status text is back.
    display->Move(win, BPoint(300, 5));
    Idle();
    EXPECT_EQ(Said(), "Ready");
}
