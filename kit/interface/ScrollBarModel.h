// A scroll bar's value, range and knob geometry along its axis, apart from drawing. The
// bar is `length` pixels long (0 .. length − 1 along its axis) with an arrow box of
// `arrow` pixels at each end; the knob moves in the track between them and is as long as
// the proportion of the track (at least kMinKnob pixels). A range whose minimum equals its
// maximum cannot move: it has no knob and ignores every input.
// Plain value type, no thread rules: it belongs to its scroll bar.
#pragma once

#include "support/SupportDefs.h"

namespace BPrivate {

class ScrollBarModel {
public:
    enum Part { kNone, kDecrementArrow, kIncrementArrow, kPageDecrement, kPageIncrement, kKnob };
    static constexpr float kMinKnob = 10;

    ScrollBarModel(float minimum, float maximum);

    // Each returns whether the value changed; SetRange clamps the value into the new range
    // (reversed limits are swapped, non-finite numbers ignored).
    bool SetRange(float minimum, float maximum);
    bool SetValue(float value);
    float Value() const { return fValue; }
    float Minimum() const { return fMin; }
    float Maximum() const { return fMax; }
    bool CanMove() const { return fMax > fMin; }

    void SetProportion(float proportion); // clamped to 0 .. 1
    float Proportion() const { return fProportion; }
    void SetSteps(float small, float large);
    float SmallStep() const { return fSmall; }
    float LargeStep() const { return fLarge; }

    void SetGeometry(float length, float arrow);
    // The knob as [start, end] pixels along the axis; invalid (end < start) without a knob.
    float KnobStart() const;
    float KnobEnd() const;
    Part PartAt(float along) const;

    // A press on a part: arrows step, the track pages toward the pointer, the knob starts a
    // drag. Returns whether the value changed.
    bool Press(float along);
    bool DragTo(float along);
    void Release() { fDragging = false; }
    bool IsDragging() const { return fDragging; }
    Part PressedPart() const { return fPressed; }
    // Repeats the pressed arrow or page step (held button); false when nothing moves.
    bool Repeat();

private:
    float TrackStart() const { return fArrow; }
    float TrackEnd() const { return fLength - 1 - fArrow; }
    float KnobLength() const;

    float fMin, fMax, fValue;
    float fProportion = 0;
    float fSmall = 1, fLarge = 10;
    float fLength = 100, fArrow = 14;
    Part fPressed = kNone;
    float fPressAlong = 0;
    bool fDragging = false;
    float fGrab = 0; // pointer offset from the knob start during a drag
};

} // namespace BPrivate
