/*
 * Draws a scroll bar and turns mouse, wheel and timer input into changes of its value. The numbers
 * live in fModel, which knows one axis only: Along picks the coordinate, and UpdateGeometry hands
 * over the current size before drawing, a press or a repeat. The model's calls return whether the
 * value moved, and Report turns a true into a redraw and, in a window, a ValueChanged that scrolls
 * the target. A press on an arrow or the track also starts a message runner, whose ticks reach
 * MessageReceived until StopRepeat destroys it.
 */
#include "interface/ScrollBar.h"

#include <cmath>

#include "app/AppDefs.h"
#include "app/Message.h"
#include "app/MessageRunner.h"
#include "interface/ControlLook.h"
#include "interface/Window.h"

using BPrivate::ControlLook;
using BPrivate::ScrollBarModel;

namespace {
constexpr uint32 kRepeat = '_SBR';
// Microseconds: 20 steps a second once repeating.
constexpr bigtime_t kRepeatInterval = 50000;
constexpr int32 kRepeatDelayTicks = 6; // the first repeat after 300 ms
} // namespace

BScrollBar::BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
                       orientation direction)
    : BView(frame, name,
            direction == B_VERTICAL ? B_FOLLOW_TOP_BOTTOM | B_FOLLOW_RIGHT
                                    : B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM,
            B_WILL_DRAW | B_FRAME_EVENTS),
      fModel(min, max), fTarget(target), fOrientation(direction) {
    SetViewColor(ControlLook::kPanel);
}

BScrollBar::~BScrollBar() = default;

// Bounds are inclusive, hence the + 1: a width of 99 is 100 pixels. The thickness doubles as the
// arrow length, which makes the arrow boxes square. It can be const because fModel is mutable.
void BScrollBar::UpdateGeometry() const {
    BRect b = Bounds();
    float length = (fOrientation == B_HORIZONTAL ? b.Width() : b.Height()) + 1;
    float thickness = (fOrientation == B_HORIZONTAL ? b.Height() : b.Width()) + 1;
    fModel.SetGeometry(length, thickness);
}

// Without a knob the model answers start 1 and end 0, so the rectangle comes out inverted and
// therefore invalid.
BRect BScrollBar::KnobFrame() const {
    UpdateGeometry();
    float s = fModel.KnobStart(), e = fModel.KnobEnd();
    BRect b = Bounds();
    if (fOrientation == B_HORIZONTAL) return BRect(b.left + s, b.top, b.left + e, b.bottom);
    return BRect(b.left, b.top + s, b.right, b.top + e);
}

void BScrollBar::Draw(BRect) {
    UpdateGeometry();
    BRect b = Bounds();
    rgb_color base = ControlLook::kPanel;
    bool horizontal = fOrientation == B_HORIZONTAL;
    float thickness = horizontal ? b.Height() : b.Width();
    // No + 1 here, since the rectangles are inclusive too: a thickness of 13 gives an arrow box
    // from 0 to 13, the 14 pixels the model is told.
    BRect first = horizontal ? BRect(b.left, b.top, b.left + thickness, b.bottom)
                             : BRect(b.left, b.top, b.right, b.top + thickness);
    BRect last = horizontal ? BRect(b.right - thickness, b.top, b.right, b.bottom)
                            : BRect(b.left, b.bottom - thickness, b.right, b.bottom);
    BRect track = horizontal ? BRect(first.right + 1, b.top, last.left - 1, b.bottom)
                             : BRect(b.left, first.bottom + 1, b.right, last.top - 1);

    SetHighColor(ControlLook::Tint(base, -0.12f));
    FillRect(track);
    SetHighColor(ControlLook::Tint(base, -0.35f));
    if (horizontal)
        StrokeLine(track.LeftTop(), track.RightTop());
    else
        StrokeLine(track.LeftTop(), track.LeftBottom());

    bool movable = fModel.CanMove();
    rgb_color arrowColor = movable ? ControlLook::kText : ControlLook::Tint(base, -0.3f);
    ScrollBarModel::Part held = fModel.PressedPart();
    BRect arrows[2] = {first, last};
    for (int i = 0; i < 2; i++) {
        bool pressed =
            held == (i == 0 ? ScrollBarModel::kDecrementArrow : ScrollBarModel::kIncrementArrow);
        ControlLook::Button(this, arrows[i], base, pressed, movable, false);
        int dir = horizontal ? (i == 0 ? 0 : 1) : (i == 0 ? 2 : 3);
        ControlLook::Arrow(this, arrows[i].InsetByCopy(2, 2), dir, arrowColor);
    }

    // A bar that cannot move ends here, with dimmed arrows and an empty track; KnobFrame would be
    // invalid.
    if (!movable) return;
    BRect knob = KnobFrame();
    rgb_color face = ControlLook::Tint(base, 0.15f);
    ControlLook::Knob(this, knob, face);
    knob.InsetBy(1, 1);
    // Grip lines in the middle of a knob long enough for them.
    float mid = horizontal ? std::floor((knob.left + knob.right) / 2)
                           : std::floor((knob.top + knob.bottom) / 2);
    if ((horizontal ? knob.Width() : knob.Height()) > 12) {
        rgb_color dark = ControlLook::Tint(face, -0.4f);
        BeginLineArray(3);
        // Runs for d = -2, 0 and 2, the three lines announced to BeginLineArray.
        for (float d = -2; d <= 2; d += 2) {
            if (horizontal)
                AddLine(BPoint(mid + d, knob.top + 3), BPoint(mid + d, knob.bottom - 3), dark);
            else
                AddLine(BPoint(knob.left + 3, mid + d), BPoint(knob.right - 3, mid + d), dark);
        }
        EndLineArray();
    }
}

void BScrollBar::Report(bool changed) {
    if (!changed) return;
    Invalidate();
    if (Window()) ValueChanged(fModel.Value());
}

// The target's own bounds supply the other coordinate, so a vertical bar leaves the horizontal
// scroll position as it is, and the reverse.
void BScrollBar::ValueChanged(float newValue) {
    if (!fTarget) return;
    BRect tb = fTarget->Bounds();
    if (fOrientation == B_HORIZONTAL)
        fTarget->ScrollTo(BPoint(newValue, tb.top));
    else
        fTarget->ScrollTo(BPoint(tb.left, newValue));
}

void BScrollBar::SetValue(float value) {
    Report(fModel.SetValue(value));
}

// The redraw does not wait for a changed value, because the knob moves with the range alone: 50 is
// halfway in 0 .. 100 but a quarter of the way in 0 .. 200.
void BScrollBar::SetRange(float min, float max) {
    bool changed = fModel.SetRange(min, max);
    Invalidate();
    Report(changed);
}

void BScrollBar::GetRange(float* min, float* max) const {
    if (min) *min = fModel.Minimum();
    if (max) *max = fModel.Maximum();
}

void BScrollBar::SetProportion(float proportion) {
    fModel.SetProportion(proportion);
    Invalidate();
}

void BScrollBar::SetSteps(float smallStep, float largeStep) {
    fModel.SetSteps(smallStep, largeStep);
}

void BScrollBar::GetSteps(float* smallStep, float* largeStep) const {
    if (smallStep) *smallStep = fModel.SmallStep();
    if (largeStep) *largeStep = fModel.LargeStep();
}

// Press makes the first step itself; the runner only adds the later ones. The redraw is
// unconditional so that a held arrow looks pressed even when the value is already at its limit.
void BScrollBar::MouseDown(BPoint where) {
    UpdateGeometry();
    bool changed = fModel.Press(Along(where));
    Invalidate();
    Report(changed);
    ScrollBarModel::Part part = fModel.PressedPart();
    // The knob follows MouseMoved instead, and kNone has nothing to repeat. The messenger needs a
    // looper to deliver the ticks to this view.
    if (part != ScrollBarModel::kKnob && part != ScrollBarModel::kNone && Looper()) {
        BMessage tick(kRepeat);
        fRepeatTicks = 0;
        fRepeat = std::make_unique<BMessageRunner>(BMessenger(this), &tick, kRepeatInterval);
    }
}

void BScrollBar::MouseMoved(BPoint where, uint32, const BMessage*) {
    if (fModel.IsDragging()) Report(fModel.DragTo(Along(where)));
}

void BScrollBar::MouseUp(BPoint where) {
    // Takes the release point into account, which may differ from the last move. It has to come
    // before Release, after which DragTo does nothing.
    if (fModel.IsDragging()) Report(fModel.DragTo(Along(where)));
    fModel.Release();
    StopRepeat();
    Invalidate();
}

void BScrollBar::StopRepeat() {
    fRepeat.reset();
    // Release ends a drag but leaves the pressed part set, and Draw would keep showing the arrow
    // down. -1 lies off the bar, so Press records kNone and changes no value.
    fModel.Press(-1); // forget the pressed part
    fModel.Release();
}

void BScrollBar::MessageReceived(BMessage* message) {
    if (message->what == B_MOUSE_WHEEL_CHANGED) {
        // Three small steps a notch; a plain wheel also moves a horizontal bar under the pointer.
        float dy = 0, dx = 0;
        message->FindFloat("be:wheel_delta_y", &dy);
        message->FindFloat("be:wheel_delta_x", &dx);
        float delta = fOrientation == B_VERTICAL ? dy : (dx != 0 ? dx : dy);
        // With a small step of 15, a delta of -1 takes 45 off the value; SetValue clamps the
        // result at the range's ends.
        if (delta != 0) SetValue(Value() + 3 * delta * fModel.SmallStep());
        return;
    }
    if (message->what != kRepeat) return BView::MessageReceived(message);
    // A tick already queued when the runner was destroyed can still arrive, and is dropped here.
    if (!fRepeat) return;
    // Ticks 1 to 5 are swallowed; the sixth and those after it step.
    if (++fRepeatTicks < kRepeatDelayTicks) return;
    // Paging compares the pointer with the knob's edges, so the model needs the present size in
    // case the bar was resized while held.
    UpdateGeometry();
    Report(fModel.Repeat());
}

void BScrollBar::AttachedToWindow() {
    if (BWindow* window = Window()) window->AddWheelBar(this);
}

// Takes the bar off the window's wheel list again and ends a press that was still held, so that no
// runner goes on ticking for a detached view.
void BScrollBar::DetachedFromWindow() {
    if (BWindow* window = Window()) window->RemoveWheelBar(this);
    StopRepeat();
}
