// Tooltips: after the pointer rests 600 ms on a palette button or a Properties control, a
// tooltip names it (the tools with their keys); it never takes the keyboard, and a key, a
// press or the pointer leaving the control takes it away.
#include "kernel/Clock.h"
#include "tests/ui/ui_fixture.h"
#include "ui/toolTip.h"

namespace {

class ToolTipTest : public UiTest {
protected:
    bool TipShown() {
        toolTipWin* tip = app->GetToolTip();
        return Locked<bool>(tip, [&] { return !tip->IsHidden(); });
    }
    std::string TipText() {
        toolTipWin* tip = app->GetToolTip();
        return Locked<std::string>(tip, [&] { return std::string(tip->Text()); });
    }
    // The centre of a view, in its window's coordinates.
    BPoint Centre(BWindow* w, BView* v) {
        return Locked<BPoint>(w, [&] {
            BRect b = v->Bounds();
            return v->ConvertToWindow(BPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2));
        });
    }
    BView* Button(int tool) {
        return Locked<BView*>(Palette(), [&] {
            BView* bar = Palette()->FindView("MyDearToolbar");
            return bar ? bar->ChildAt(tool) : nullptr;
        });
    }
    void Rest(BPrivate::VirtualClock& clock, bigtime_t us) {
        clock.Advance(us);
        Idle();
    }
};

} // namespace

TEST_F(ToolTipTest, APaletteButtonNamesItsToolAndKeyAfterTheRestAndGoesOnMotionOut) {
    BPrivate::VirtualClock clock;
    const BPoint line = Centre(Palette(), Button(2));
    display->Move(Palette(), line);
    Idle();
    Rest(clock, hoverTips::kDelay - 1);
    EXPECT_FALSE(TipShown()) << "not before 600 ms";
    Rest(clock, 1);
    ASSERT_TRUE(TipShown());
    EXPECT_EQ(TipText(), "Line tool (3)");
    EXPECT_FALSE(display->HasKeyboard(app->GetToolTip())) << "it never takes the keyboard";
    Screenshot(app->GetToolTip(), "tooltip-line");

    // Moving on the button keeps it; onto the next button takes it away, and that one's
    // comes after its own rest.
    display->Move(Palette(), line + BPoint(2, 1));
    Idle();
    EXPECT_TRUE(TipShown());
    display->Move(Palette(), Centre(Palette(), Button(3)));
    Idle();
    EXPECT_FALSE(TipShown());
    Rest(clock, hoverTips::kDelay);
    EXPECT_EQ(TipText(), "Spray tool (4)");
    // A key takes it away.
    display->Key(Palette(), "x");
    Idle();
    EXPECT_FALSE(TipShown());
}

TEST_F(ToolTipTest, PropertiesControlsHaveTipsAndAPressTakesThemAway) {
    BPrivate::VirtualClock clock;
    const BPoint reverse = Centre(Properties(), ViewOf(Properties(), "X"));
    display->Move(Properties(), reverse);
    Idle();
    Rest(clock, hoverTips::kDelay);
    ASSERT_TRUE(TipShown());
    EXPECT_EQ(TipText(), "Play the grain backwards");
    display->Press(Properties(), reverse);
    Idle();
    EXPECT_FALSE(TipShown());
    display->Release(Properties(), reverse);
    Idle();
    // Over the panel between the controls: no tip.
    display->Move(Properties(), BPoint(3, 3));
    Idle();
    Rest(clock, hoverTips::kDelay * 2);
    EXPECT_FALSE(TipShown());
}

// The status bar is narrow: a status it cuts ("…") is shown whole in a tip over the bar, and
// one that fits has none.
TEST_F(ToolTipTest, AStatusTheBarCutsIsShownWholeOverTheBar) {
    BPrivate::VirtualClock clock;
    granWin* main = MainWindow();
    const std::string longText = "Rendered: 556 832 samples clipped (12 %)";
    main->Status(longText.c_str());
    Idle();
    const BPoint bar = Centre(main, ViewOf(main, "MyDearStatusbar"));
    display->Move(main, bar);
    Idle();
    Rest(clock, hoverTips::kDelay);
    ASSERT_TRUE(TipShown());
    EXPECT_EQ(TipText(), longText);
    display->Move(main, bar + BPoint(0, -60));
    Idle();
    EXPECT_FALSE(TipShown());

    main->Status("Ready");
    Idle();
    display->Move(main, bar);
    Idle();
    Rest(clock, hoverTips::kDelay * 2);
    EXPECT_FALSE(TipShown()) << "a status that fits has no tip";
}
