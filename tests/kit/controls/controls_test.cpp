// Sliders, check boxes, buttons, string views, scroll bars and text fields in real windows
// on the headless display: what the user's mouse and keys send, what code changes send
// (nothing), the clipboard, and where the colours and marks are drawn.
#include "app/AppDefs.h"
#include "controls_fixture.h"
#include "interface/Button.h"
#include "interface/CheckBox.h"
#include "interface/ScrollBar.h"
#include "interface/Slider.h"
#include "interface/StringView.h"
#include "interface/TextControl.h"

namespace {

// Drives the kit's controls through a real window and checks what they send, hold and draw. Each
// test opens a PanelWindow, adds its controls to the grey panel before ShowAndWait, then injects
// presses, moves and keys through the display or changes a control from code. Messages land in the
// window's log, which is never cleared here, so the expected counts are running totals. Idle()
// follows injected input before the log, values or pixels are checked, and control state is read
// through Locked. The panel fills the window, so a control's frame offset plus its own coordinates
// gives the point to click or sample.
constexpr uint32 kSlid = 'SLIC';
// Must equal the view colour PanelWindow gives its panel: the pixel checks use it to tell bare
// panel from something drawn.
const rgb_color kPanelGrey = {192, 192, 192, 255};

// A slider like the Properties window's pan slider.
BSlider* PanSlider(BRect frame) {
    // No target is set, and the tests find the slider's messages in the window's log. With limits
    // 0 to 1000, a position of 0.5 is the value 500.
    auto* s = new BSlider(frame, "Pan", "Pan", new BMessage(kSlid), 0, 1000, B_BLOCK_THUMB,
                          B_FOLLOW_NONE, B_WILL_DRAW);
    s->SetBarColor(make_color(128, 0, 128));
    s->SetHashMarks(B_HASH_MARKS_BOTTOM);
    s->SetHashMarkCount(10);
    s->SetLimitLabels("Left", "Right");
    return s;
}

// Records where its scroll bar scrolls it.
class ScrollTarget : public BView {
public:
    // B_FOLLOW_ALL keeps the target's edges at fixed distances from the panel's when the panel is
    // resized.
    explicit ScrollTarget(BRect frame) : BView(frame, "target", B_FOLLOW_ALL, B_WILL_DRAW) {}
    // Only records the point and does not call BView::ScrollTo, so the view never really moves.
    // The scroll bars are children of this view: if it scrolled, they would shift with it and the
    // fixed click points would miss them.
    void ScrollTo(BPoint where) override { points.push_back(where); }
    // Grows for the whole test and is never cleared, so the checks count from the start or look at
    // back(). Read it through Locked, since clicks and wheel turns append to it while the window
    // handles them.
    std::vector<BPoint> points;
};

} // namespace

// Traces one drag from end to end, then a second one back to the middle, in a single window. The
// second half depends on the thumb resting at the right end after the first.
TEST_F(ControlsTest, SliderDraggedEndToEndSendsOneMessageOnRelease) {
    PanelWindow* w = MakePanel(BRect(100, 100, 229, 199));
    BSlider* s = PanSlider(BRect(10, 10, 120, 80));
    rgb_color fill = make_color(0, 96, 64);
    s->UseFillColor(true, &fill);
    w->panel->AddChild(s);
    ShowAndWait(w);

    // ThumbFrame and BarFrame are in the slider's own coordinates. The slider lies at (10, 10) in
    // the panel, hence the 10 added to each x and y below.
    BRect thumb = Locked<BRect>(w, [&] { return s->ThumbFrame(); });
    BRect bar = Locked<BRect>(w, [&] { return s->BarFrame(); });
    float y = 10 + (thumb.top + thumb.bottom) / 2;
    std::vector<BPrivate::HeadlessDisplay::Step> path;
    // Starts 5 pixels inside the thumb and advances 7 at a time. The last step lies more than 13
    // pixels past the bar's right end, so the value has to stop at 1000 rather than follow the
    // pointer.
    for (float x = 10 + thumb.left + 5; x <= 10 + bar.right + 20; x += 7)
        path.push_back({BPoint(x, y), 1});
    // Many steps with the button down, yet a single message is expected: this slider has no
    // modification message, so nothing is sent on the way.
    display->Drag(w, path);
    Idle();

    std::vector<BMessage> got = w->Got();
    ASSERT_EQ(got.size(), 1u) << "one message, on release";
    EXPECT_EQ(got[0].what, kSlid);
    // The default -1 lies outside 0 to 1000, so a message without the field cannot pass for a real
    // value.
    EXPECT_EQ(got[0].GetInt32("be:value", -1), 1000);
    EXPECT_EQ(Locked<int32>(w, [&] { return s->Value(); }), 1000);
    EXPECT_FLOAT_EQ(Locked<float>(w, [&] { return s->Position(); }), 1.0f);

    // At the right end the whole bar left of the thumb is in the fill colour.
    int barY = int(10 + (bar.top + bar.bottom) / 2);
    EXPECT_COLOR(Pixel(w, int(10 + bar.left + 3), barY), fill);
    // Sampled 20 pixels in from the end to stay clear of the thumb, which now rests there.
    EXPECT_COLOR(Pixel(w, int(10 + bar.right - 20), barY), fill);

    // Dragged back to the middle: fill on the left, bar colour on the right.
    display->Drag(
        w, {{BPoint(10 + bar.right - 5, y), 1}, {BPoint(10 + (bar.left + bar.right) / 2, y), 1}});
    Idle();
    EXPECT_EQ(w->Got().size(), 2u);
    // The bar lies in a frame 110 pixels wide, so one pixel of travel is at least 1/110, about
    // 0.009. The tolerance of 0.02 therefore allows for about two pixels of rounding.
    EXPECT_NEAR(Locked<float>(w, [&] { return s->Position(); }), 0.5, 0.02);
    EXPECT_COLOR(Pixel(w, int(10 + bar.left + 3), barY), fill);
    // Three pixels from the right end was under or beside the thumb before; with the thumb in the
    // middle it shows the plain bar again.
    EXPECT_COLOR(Pixel(w, int(10 + bar.right - 3), barY), make_color(128, 0, 128));
}

TEST_F(ControlsTest, SliderHashMarksAndLabelsAreUnderTheBar) {
    PanelWindow* w = MakePanel(BRect(100, 100, 229, 199));
    // The frame reaches down to 255 while the window is only 100 pixels high. The slider must use
    // just the rows given by ContentHeight, and the rest of the frame is what the last checks of
    // this test probe.
    BSlider* s = PanSlider(BRect(10, 10, 120, 255));
    w->panel->AddChild(s);
    ShowAndWait(w);
    float first = Locked<float>(w, [&] { return s->HashMarkX(0); });
    float last = Locked<float>(w, [&] { return s->HashMarkX(9); });
    float height = Locked<float>(w, [&] { return s->ContentHeight(); });
    EXPECT_LT(height, 50) << "fits between the Properties window's sliders, 50 pixels apart";
    BRect bar = Locked<BRect>(w, [&] { return s->BarFrame(); });
    BRect thumb = Locked<BRect>(w, [&] { return s->ThumbFrame(); });
    // Two pixels below the bar is the row where the marks are sampled.
    int markY = int(10 + bar.bottom + 2);
    for (int i = 0; i < 10; i++) {
        float x = Locked<float>(w, [&] { return s->HashMarkX(i); });
        if (x >= thumb.left - 1 && x <= thumb.right + 1) continue; // under the thumb
        rgb_color c = Pixel(w, int(10 + x), markY);
        // The panel's red is 192, so a value under 150 can only come from something drawn over it.
        EXPECT_LT(c.red, 150) << "mark " << i << " is dark";
        // Ten marks have nine gaps in at most 110 pixels, so a gap is about 12 pixels and 4 to the
        // right of a mark falls between two. Grey there shows separate marks, not a continuous
        // line. Mark 9 has no gap after it.
        if (i < 9) EXPECT_COLOR(Pixel(w, int(10 + x + 4), markY), kPanelGrey);
    }
    EXPECT_LT(first, last);
    // The frame below the slider's rows is left alone (later sliders lie there), and a
    // press there does not move the slider.
    EXPECT_COLOR(Pixel(w, 60, int(10 + height + 5)), kPanelGrey);
    // x = 100 is 90 pixels into the slider. If either press counted, the value would end far from
    // 0, so the final check for 0 would catch it.
    display->Click(w, BPoint(100, 10 + height + 5));
    display->Click(w, BPoint(100, 10 + 3)); // on the label: the keyboard, not the value
    Idle();
    EXPECT_TRUE(w->Got().empty());
    EXPECT_EQ(Locked<int32>(w, [&] { return s->Value(); }), 0);
}

TEST_F(ControlsTest, CodeChangesSendNothingAndKeysStepWithFocus) {
    PanelWindow* w = MakePanel(BRect(100, 100, 229, 199));
    BSlider* s = PanSlider(BRect(10, 10, 120, 80));
    w->panel->AddChild(s);
    ShowAndWait(w);
    // The value goes 500, 10, then 5000 cut to 1000; setting the same limits again leaves it at
    // 1000. The key checks below start from that maximum.
    Locked(w, [&] {
        s->SetPosition(0.5f);
        s->SetValue(10);
        s->SetValue(5000); // clamped
        s->SetLimits(0, 1000);
    });
    Idle();
    EXPECT_TRUE(w->Got().empty());
    EXPECT_EQ(Locked<int32>(w, [&] { return s->Value(); }), 1000);

    // The keys go to the focused view, so the steps below need the focus first.
    Locked(w, [&] { s->MakeFocus(true); });
    // An arrow moves the value by 10, and each real change sends one message: 1000, 990, 980.
    Key(w, B_LEFT_ARROW);
    Key(w, B_LEFT_ARROW);
    Idle();
    ASSERT_EQ(w->Got().size(), 2u);
    EXPECT_EQ(Locked<int32>(w, [&] { return s->Value(); }), 980);
    Key(w, B_RIGHT_ARROW);
    Key(w, B_RIGHT_ARROW);
    // The first two presses go from 980 to 990 and 1000. The third changes nothing and so sends
    // nothing, which keeps the total at 4 instead of 5.
    Key(w, B_RIGHT_ARROW); // at the maximum: nothing to send
    Idle();
    EXPECT_EQ(w->Got().size(), 4u);
    Key(w, B_PAGE_DOWN); // a tenth of the range
    Idle();
    EXPECT_EQ(Locked<int32>(w, [&] { return s->Value(); }), 900);
    Key(w, B_HOME);
    Idle();
    EXPECT_EQ(Locked<int32>(w, [&] { return s->Value(); }), 0);
    // Two left, two effective right, one page down and one home make 6.
    EXPECT_EQ(w->Got().size(), 6u);
}

TEST_F(ControlsTest, CheckBoxTogglesOnAClickAndNotOnADragOut) {
    PanelWindow* w = MakePanel(BRect(100, 100, 229, 199));
    auto* box = new BCheckBox(BRect(10, 20, 120, 50), "X", "Reverse", new BMessage('SLIC'),
                              B_FOLLOW_NONE, B_WILL_DRAW);
    w->panel->AddChild(box);
    ShowAndWait(w);
    // This point is on the box itself, near the left end of the frame; x = 40 further down is on
    // the label, which must toggle as well.
    display->Click(w, BPoint(16, 27));
    Idle();
    EXPECT_EQ(Locked<int32>(w, [&] { return box->Value(); }), 1);
    ASSERT_EQ(w->Got().size(), 1u);
    EXPECT_EQ(w->Got()[0].GetInt32("be:value", -1), 1);
    Screenshot(w, "check-box-on");
    // Pressed on the box and released outside its frame. The value stays 1 and the log stays at
    // one message, so the next click is the second.
    display->Drag(w, {{BPoint(16, 27), 1}, {BPoint(200, 90), 1}});
    Idle();
    EXPECT_EQ(Locked<int32>(w, [&] { return box->Value(); }), 1) << "released outside";
    display->Click(w, BPoint(40, 27)); // on the label
    Idle();
    EXPECT_EQ(Locked<int32>(w, [&] { return box->Value(); }), 0);
    EXPECT_EQ(w->Got().size(), 2u);
    Locked(w, [&] { box->SetValue(1); });
    Idle();
    EXPECT_EQ(w->Got().size(), 2u) << "SetValue sends nothing";
}

TEST_F(ControlsTest, ButtonSendsToItsWindowOrItsTarget) {
    PanelWindow* w = MakePanel(BRect(100, 100, 229, 199));
    auto* stretch = new BButton(BRect(10, 10, 120, 30), "Go", "Stretch", new BMessage('DORZ'));
    auto* extend = new BButton(BRect(10, 40, 120, 60), "Go", "Extend", new BMessage('DOCT'));
    // The Recorder starts its own thread in its constructor and stands in for a receiver other
    // than the window.
    Recorder* app = new Recorder();
    w->panel->AddChild(stretch);
    w->panel->AddChild(extend);
    // Redirects this button alone. The other keeps its default target, the window, so the two logs
    // show where each message went.
    extend->SetTarget(app);
    ShowAndWait(w);
    display->Click(w, BPoint(50, 20));
    // Released at y = 90, below both buttons, which end at 30 and 60. A release over the other
    // button would not test the same thing.
    display->Drag(w, {{BPoint(50, 20), 1}, {BPoint(50, 90), 1}}); // dragged off: nothing
    display->Click(w, BPoint(50, 50));
    Idle();
    ASSERT_EQ(w->Got().size(), 1u);
    EXPECT_EQ(w->Got()[0].what, uint32('DORZ'));
    // Comparing the whole list also proves that nothing else reached the looper.
    EXPECT_EQ(app->Codes(), std::vector<uint32>{'DOCT'});
    // Return on a focused button presses it.
    Locked(w, [&] { stretch->MakeFocus(true); });
    display->Key(w, "\n");
    Idle();
    EXPECT_EQ(w->Got().size(), 2u);
    // BLooper wants the lock held when Quit() is called. Quit() ends the looper, so app must not
    // be touched afterwards.
    app->Lock();
    app->Quit();
}

TEST_F(ControlsTest, StringViewCopiesItsText) {
    PanelWindow* w = MakePanel(BRect(100, 100, 229, 199));
    auto* zone = new BStringView(BRect(0, 0, 150, 14), "Zone", "Ready");
    w->panel->AddChild(zone);
    ShowAndWait(w);
    char text[32] = "7 half-tones";
    Locked(w, [&] { zone->SetText(text); });
    // Changes the caller's buffer after SetText. A view that kept the pointer would now read "9
    // half-tones".
    text[0] = '9';
    EXPECT_STREQ(Locked<const char*>(w, [&] { return zone->Text(); }), "7 half-tones");
    Idle();
    // Counts pixels much darker than the panel's 192 in the area of the view. The limit of 20 asks
    // only that glyphs are there and does not depend on the exact font.
    int dark = 0;
    for (int x = 0; x < 100; x++)
        for (int y = 0; y < 15; y++)
            dark += Pixel(w, x, y).red < 100;
    EXPECT_GT(dark, 20) << "the text is drawn";
}

TEST_F(ControlsTest, ScrollBarReportsEveryChangeToItsTargetIncludingClamping) {
    PanelWindow* w = MakePanel(BRect(100, 100, 579, 439));
    auto* target = new ScrollTarget(BRect(0, 0, 463, 339));
    w->panel->AddChild(target);
    auto* v = new BScrollBar(BRect(449, 0, 463, 325), "vscroll", target, 1, 1, B_VERTICAL);
    auto* h = new BScrollBar(BRect(0, 325, 449, 339), "hscroll", target, 1, 1, B_HORIZONTAL);
    v->SetRange(0, 0); // not in a window yet: silent
    h->SetRange(0, 0);
    target->AddChild(v);
    target->AddChild(h);
    ShowAndWait(w);
    // Copies the list under the lock, so the checks work on a snapshot. In each point x is the
    // horizontal bar's value and y the vertical one's.
    auto points = [&] { return Locked<std::vector<BPoint>>(w, [&] { return target->points; }); };
    EXPECT_TRUE(points().empty());

    // An empty range cannot move: arrows, track and knob do nothing.
    for (BPoint p : {BPoint(456, 5), BPoint(456, 318), BPoint(456, 150)})
        display->Click(w, p);
    Idle();
    EXPECT_TRUE(points().empty());

    // The first zoom: the range 1..51 clamps 0 to 1, which is reported.
    Locked(w, [&] {
        // Moves the value from 0 to 1, one report. SetProportion only resizes the knob, so the
        // count must stay at 1.
        h->SetRange(1, 51);
        h->SetProportion(0.5f);
    });
    ASSERT_EQ(points().size(), 1u);
    EXPECT_EQ(points()[0], BPoint(1, 0));
    // Value 51 then a narrower range clamps to 26.
    Locked(w, [&] {
        // Two more reports: (51, 0) for the new value, then (26, 0) when the narrower range cuts
        // it. With the earlier one that makes three, the last at index 2.
        h->SetValue(51);
        h->SetRange(1, 26);
    });
    ASSERT_EQ(points().size(), 3u);
    EXPECT_EQ(points()[2], BPoint(26, 0));
    EXPECT_FLOAT_EQ(Locked<float>(w, [&] { return h->Value(); }), 26);

    // The user: an arrow steps, the knob drags to the end.
    Locked(w, [&] { h->SetValue(1); });
    // The bar spans x 0 to 449 and y 325 to 339, so this point is 7 pixels from its right end and
    // at mid height. One click takes the value from 1 to 2.
    display->Click(w, BPoint(442, 332)); // right arrow
    Idle();
    EXPECT_FLOAT_EQ(Locked<float>(w, [&] { return h->Value(); }), 2);
    EXPECT_EQ(points().back(), BPoint(2, 0));
    BRect knob = Locked<BRect>(w, [&] { return h->KnobFrame(); });
    // KnobFrame is in the bar's coordinates; the bar starts at x = 0, so no offset is needed here.
    // The last step, 400 pixels on, is more than a knob filling half the bar can travel, so the
    // value must stop at 26.
    float cx = (knob.left + knob.right) / 2;
    display->Drag(w,
                  {{BPoint(cx, 332), 1}, {BPoint(cx + 100, 332), 1}, {BPoint(cx + 400, 332), 1}});
    Idle();
    EXPECT_FLOAT_EQ(Locked<float>(w, [&] { return h->Value(); }), 26);
    EXPECT_EQ(points().back(), BPoint(26, 0));
    Screenshot(w, "scroll-bars");
}

// The wheel over a view moves the scroll bar that scrolls it, three small steps a notch;
// over a horizontal bar it moves that bar; over a view no bar scrolls, nothing moves.
TEST_F(ControlsTest, WheelMovesTheScrollBarOfTheViewUnderThePointer) {
    PanelWindow* w = MakePanel(BRect(100, 100, 579, 439));
    auto* target = new ScrollTarget(BRect(0, 0, 463, 339));
    w->panel->AddChild(target);
    auto* v = new BScrollBar(BRect(449, 0, 463, 325), "vscroll", target, 0, 100, B_VERTICAL);
    auto* h = new BScrollBar(BRect(0, 325, 449, 339), "hscroll", target, 0, 100, B_HORIZONTAL);
    target->AddChild(v);
    target->AddChild(h);
    // Fills the strip to the right of the target, which ends at x = 463. It has no scroll bar of
    // its own.
    auto* plain = new BView(BRect(464, 0, 479, 339), "plain", B_FOLLOW_NONE, B_WILL_DRAW);
    w->panel->AddChild(plain);
    ShowAndWait(w);
    // The posted message carries only the deltas, so the pointer has to be moved first: the view
    // under it decides which bar turns.
    auto wheel = [&](BPoint where, float notches) {
        display->Move(w, where);
        BMessage m(B_MOUSE_WHEEL_CHANGED);
        m.AddFloat("be:wheel_delta_x", 0);
        m.AddFloat("be:wheel_delta_y", notches);
        w->PostMessage(&m);
        Idle();
    };
    auto value = [&](BScrollBar* bar) { return Locked<float>(w, [&] { return bar->Value(); }); };
    // Two notches of three steps give 6, reported as y because the vertical bar is preferred over
    // the view.
    wheel(BPoint(200, 150), 2);
    EXPECT_FLOAT_EQ(value(v), 6);
    EXPECT_EQ(Locked<std::vector<BPoint>>(w, [&] { return target->points; }).back(), BPoint(0, 6));
    // 6 - 15 would be -9; the range stops it at 0.
    wheel(BPoint(200, 150), -5); // clamped at the top
    EXPECT_FLOAT_EQ(value(v), 0);
    wheel(BPoint(200, 332), 1);
    EXPECT_FLOAT_EQ(value(h), 3);
    EXPECT_FLOAT_EQ(value(v), 0);
    wheel(BPoint(470, 150), 4);
    EXPECT_FLOAT_EQ(value(v), 0);
    EXPECT_FLOAT_EQ(value(h), 3);
    // A bar gone from the window takes the wheel no more.
    Locked<bool>(w, [&] {
        // Once removed, the view no longer belongs to the window, so the test deletes it itself.
        // Both steps run under the window's lock, so no event is handled between them.
        v->RemoveSelf();
        delete v;
        return true;
    });
    // Over the same view as before, but its vertical bar has been freed. The turn must neither
    // reach that bar nor fall back on the horizontal one, so the last point stays the (3, 0) of
    // the earlier turn.
    wheel(BPoint(200, 150), 2);
    EXPECT_FLOAT_EQ(value(h), 3);
    EXPECT_EQ(Locked<std::vector<BPoint>>(w, [&] { return target->points; }).back(), BPoint(3, 0));
}

// Shift turns the wheel sideways: over the view it moves the horizontal bar, not the vertical
// one; a wheel that already turns sideways keeps its own direction.
TEST_F(ControlsTest, ShiftWheelScrollsSideways) {
    PanelWindow* w = MakePanel(BRect(100, 100, 579, 439));
    auto* target = new ScrollTarget(BRect(0, 0, 463, 339));
    w->panel->AddChild(target);
    auto* v = new BScrollBar(BRect(449, 0, 463, 325), "vscroll", target, 0, 100, B_VERTICAL);
    auto* h = new BScrollBar(BRect(0, 325, 449, 339), "hscroll", target, 0, 100, B_HORIZONTAL);
    target->AddChild(v);
    target->AddChild(h);
    ShowAndWait(w);
    auto value = [&](BScrollBar* bar) { return Locked<float>(w, [&] { return bar->Value(); }); };
    // The cases share the two bars, so h and v are running totals and the order matters. For
    // example the second row takes h from 6 to 3, the fourth adds 2 * 3 to make 9, and the last
    // moves only v, from 3 to 6, because Control does not turn the wheel.
    struct Case {
        float dx, dy;
        uint32 modifiers;
        float h, v; // the bars after the turn
    } cases[] = {
        {0, 2, B_SHIFT_KEY, 6, 0}, {0, -1, B_SHIFT_KEY, 3, 0},  {0, 1, 0, 3, 3},
        {2, 0, B_SHIFT_KEY, 9, 3}, {0, 1, B_CONTROL_KEY, 9, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " modifiers " << c.modifiers);
        display->Wheel(w, BPoint(200, 150), c.dx, c.dy, c.modifiers);
        Idle();
        EXPECT_FLOAT_EQ(value(h), c.h);
        EXPECT_FLOAT_EQ(value(v), c.v);
    }
}

TEST_F(ControlsTest, ASliderPanelLooksAsRecorded) {
    // The Properties window's controls, as it builds them.
    PanelWindow* w = MakePanel(BRect(20, 200, 151, 560), "Properties");
    // The frames overlap on purpose of the layout: Tim reaches from 10 down to 255, over the
    // sliders below it. That works only while each slider draws and reacts within its
    // ContentHeight.
    struct Spec {
        const char* name;
        const char* label;
        BRect frame;
        int32 min, max;
        const char *minLabel, *maxLabel;
        rgb_color bar;
        bool fill;
        rgb_color fillColor;
    };
    const rgb_color grey = kPanelGrey;
    for (const Spec& sp : std::vector<Spec>{
             {"Tim", "Duration", BRect(10, 10, 120, 255), 1, 10000, "0%", "100%", grey, true,
              make_color(64, 64, 64)},
             {"Tra", "Tune", BRect(10, 60, 120, 255), -9600, 9600, nullptr, nullptr, grey, true,
              make_color(0, 80, 96)},
             {"Pan", "Pan", BRect(10, 120, 120, 275), 0, 1000, "Left", "Right",
              make_color(127, 0, 128), false, grey},
             {"Vol", "Volume", BRect(10, 170, 120, 275), 0, 1000, "10%", "100%",
              make_color(127, 0, 128), false, grey},
         }) {
        auto* s = new BSlider(sp.frame, sp.name, sp.label, new BMessage(kSlid), sp.min, sp.max,
                              B_BLOCK_THUMB, B_FOLLOW_NONE, B_WILL_DRAW);
        s->SetBarColor(sp.bar);
        s->SetHashMarks(B_HASH_MARKS_BOTTOM);
        // Nine evenly spaced marks over -9600 to 9600 stand 2400 apart, so the fifth falls on 0.
        // An even count would leave the centre unmarked.
        s->SetHashMarkCount(std::string(sp.name) == "Tra" ? 9 : 10);
        // Tune has null labels and so gets no limit labels, which leaves room for the "Zone" text
        // at y = 95.
        if (sp.minLabel) s->SetLimitLabels(sp.minLabel, sp.maxLabel);
        if (sp.fill) s->UseFillColor(true, &sp.fillColor);
        w->panel->AddChild(s);
        // These positions are part of the recorded picture: Pan in the middle, Volume at its
        // maximum and Duration at about 3000 of 10000.
        if (std::string(sp.name) == "Pan") s->SetPosition(0.5f);
        if (std::string(sp.name) == "Vol") s->SetPosition(1);
        if (std::string(sp.name) == "Tim") s->SetPosition(0.3f);
    }
    w->panel->AddChild(new BStringView(BRect(10, 95, 120, 110), "Zone", "0 half-tones"));
    w->panel->AddChild(new BCheckBox(BRect(10, 220, 120, 250), "X", "Reverse", new BMessage(kSlid),
                                     B_FOLLOW_NONE, B_WILL_DRAW));
    auto* dur = new BSlider(BRect(10, 250, 120, 290), "Dur", "12 s", new BMessage(kSlid), 1, 60);
    dur->SetHashMarks(B_HASH_MARKS_BOTTOM);
    dur->SetHashMarkCount(10);
    dur->SetLimitLabels("1 s", "1 min");
    rgb_color durFill = make_color(0, 96, 64);
    dur->UseFillColor(true, &durFill);
    // The label "12 s" is a fixed string given to the constructor; it has to be kept in step with
    // this value by hand.
    dur->SetValue(12);
    w->panel->AddChild(dur);
    w->panel->AddChild(
        new BButton(BRect(10, 300, 120, 320), "Go", "Stretch", new BMessage('DORZ')));
    w->panel->AddChild(new BButton(BRect(10, 330, 120, 350), "Go", "Extend", new BMessage('DOCT')));
    ShowAndWait(w);
    EXPECT_TRUE(LooksAsRecorded(w, "slider-panel"));
    // Each slider's rows stay clear of the next control.
    auto* tra = static_cast<BSlider*>(Locked<BView*>(w, [&] { return w->FindView("Tra"); }));
    // Tune starts at y = 60 and the text below it at 95, so its rows may take 35 pixels at most.
    EXPECT_LE(60 + Locked<float>(w, [&] { return tra->ContentHeight(); }), 95);
    // The frame runs from 250 to 290, both included, which is 41 rows.
    EXPECT_LE(Locked<float>(w, [&] { return dur->ContentHeight(); }), 41)
        << "the duration slider's frame";
}

TEST_F(ControlsTest, TextFieldsCutCopyAndPasteThroughTheClipboards) {
    PanelWindow* w = MakePanel(BRect(100, 100, 399, 179));
    auto* field =
        new BTextControl(BRect(10, 10, 280, 34), "name", "Name:", "take one.wav", nullptr);
    auto* other = new BTextControl(BRect(10, 40, 280, 64), "other", "Other:", "", nullptr);
    w->panel->AddChild(field);
    w->panel->AddChild(other);
    ShowAndWait(w);
    Locked(w, [&] { field->MakeFocus(true); });
    auto text = [&](BTextControl* f) { return Locked<std::string>(w, [&] { return f->Text(); }); };

    // What another program copied, line break and all, is pasted at the caret.
    display->SetClipboardText("new\n", false);
    display->Key(w, "v", B_COMMAND_KEY);
    Idle();
    EXPECT_EQ(text(field), "take one.wavnew");
    // Select-all then copy; cut empties the field; paste elsewhere brings it back.
    display->Key(w, "a", B_COMMAND_KEY);
    display->Key(w, "c", B_COMMAND_KEY);
    Idle();
    EXPECT_EQ(display->ClipboardText(false), "take one.wavnew");
    EXPECT_EQ(display->ClipboardText(true), "take one.wavnew") << "what is selected is the primary";
    // The left arrow collapses the select-all to the start of the text. Three shifted right arrows
    // then select "tak", which the cut takes out of "take one.wavnew".
    Key(w, B_LEFT_ARROW);
    for (int i = 0; i < 3; i++)
        Key(w, B_RIGHT_ARROW, B_SHIFT_KEY);
    display->Key(w, "x", B_COMMAND_KEY);
    Idle();
    EXPECT_EQ(text(field), "e one.wavnew");
    EXPECT_EQ(display->ClipboardText(false), "tak");
    Locked(w, [&] { other->MakeFocus(true); });
    Key(w, B_INSERT, B_SHIFT_KEY);
    Idle();
    EXPECT_EQ(text(other), "tak");
    // A middle click pastes the primary selection where it is pressed.
    display->SetClipboardText("mid", true);
    // Inside the second field but far to the right of its short text, so the caret lands after
    // "tak" and the paste is appended.
    BPoint end(270, 52);
    display->Press(w, end, B_TERTIARY_MOUSE_BUTTON);
    display->Release(w, end);
    Idle();
    EXPECT_EQ(text(other), "takmid");
    // The display is shared by the tests of the fixture, so both clipboards are emptied to keep
    // this text out of later ones.
    display->SetClipboardText("", false);
    display->SetClipboardText("", true);
}

TEST_F(ControlsTest, ASliderShowsItsValueWhileItsThumbIsDragged) {
    PanelWindow* w = MakePanel(BRect(100, 100, 329, 199));
    BSlider* s = PanSlider(BRect(10, 10, 210, 80));
    // Without this message the slider reports nothing until the release, as the first slider test
    // shows.
    s->SetModificationMessage(new BMessage('SLMV'));
    w->panel->AddChild(s);
    ShowAndWait(w);
    BRect thumb = Locked<BRect>(w, [&] { return s->ThumbFrame(); });
    BRect bar = Locked<BRect>(w, [&] { return s->BarFrame(); });
    float y = 10 + (thumb.top + thumb.bottom) / 2;
    // Dark pixels in the right half of the label row: the value written there.
    auto valueShown = [&] {
        // Scans from the slider's top to just above the thumb, x 130 to 210. The label "Pan" is at
        // the left and the limit labels lie under the bar, so at rest this area is bare panel.
        for (int py = 10; py < 10 + int(thumb.top) - 2; py++)
            for (int px = 10 + 120; px <= 10 + 200; px++)
                if (Pixel(w, px, py).red < 100) return true;
        return false;
    };
    EXPECT_FALSE(valueShown());
    // Press and Move are separate calls here, not a Drag, so the checks can look at the slider
    // while the button is still down.
    display->Press(w, BPoint(10 + (thumb.left + thumb.right) / 2, y));
    display->Move(w, BPoint(10 + (bar.left + bar.right) / 2, y), 1);
    Idle();
    EXPECT_TRUE(valueShown()) << "no value while dragging";
    std::vector<uint32> codes = w->Codes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), uint32('SLMV')) << "the modification message follows the thumb";
    // The ordinary message must wait for the release; the same count becomes 1 at the end of the
    // test.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kSlid), 0);
    // The text shown during the drag is the value in plain decimal, here compared with what the
    // slider holds at that moment.
    EXPECT_STREQ(Locked<const char*>(w, [&] { return s->UpdateText(); }),
                 std::to_string(Locked<int32>(w, [&] { return s->Value(); })).c_str());
    display->Release(w, BPoint(10 + (bar.left + bar.right) / 2, y));
    Idle();
    EXPECT_FALSE(valueShown()) << "the value stays after the release";
    codes = w->Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kSlid), 1);
}
