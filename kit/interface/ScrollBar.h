// A scroll bar: arrows at both ends, a track and a knob sized by the proportion. Every
// change of its value — by the user, by SetValue, or by SetRange clamping the value into
// a new range — calls ValueChanged, which scrolls the target view (its ScrollTo) to the
// value along the bar's axis. A bar not yet in a window changes its value silently.
// A range whose minimum equals its maximum cannot move.
//
// Input: a press on an arrow steps by the small step, in the track pages by the large
// step toward the pointer, both repeating while held; the knob drags.
//
// Threads: as BView (the window's lock). ValueChanged and the target's ScrollTo run on the
// caller's thread with that lock held.
#pragma once

#include <memory>

#include "interface/ScrollBarModel.h"
#include "interface/View.h"

class BMessageRunner;

enum orientation { B_HORIZONTAL, B_VERTICAL };

constexpr float B_V_SCROLL_BAR_WIDTH = 14;
constexpr float B_H_SCROLL_BAR_HEIGHT = 14;

class BScrollBar : public BView {
public:
    BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
               orientation direction);
    ~BScrollBar() override;

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void MessageReceived(BMessage* message) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;

    // Called after every change of the value; scrolls the target.
    virtual void ValueChanged(float newValue);

    void SetValue(float value); // clamped into the range
    float Value() const { return fModel.Value(); }
    void SetRange(float min, float max);
    void GetRange(float* min, float* max) const;
    void SetProportion(float proportion); // the visible fraction, 0 .. 1
    float Proportion() const { return fModel.Proportion(); }
    void SetSteps(float smallStep, float largeStep);
    void GetSteps(float* smallStep, float* largeStep) const;
    void SetTarget(BView* target) { fTarget = target; }
    BView* Target() const { return fTarget; }
    orientation Orientation() const { return fOrientation; }

    // The knob, in view coordinates; invalid when the bar cannot move.
    BRect KnobFrame() const;

private:
    void UpdateGeometry() const;
    float Along(BPoint p) const { return fOrientation == B_HORIZONTAL ? p.x : p.y; }
    void Report(bool changed);
    void StopRepeat();

    mutable BPrivate::ScrollBarModel fModel;
    BView* fTarget;
    orientation fOrientation;
    std::unique_ptr<BMessageRunner> fRepeat;
    int32 fRepeatTicks = 0;
};
