// A slider's value and its geometry, apart from drawing: the range, the value, the position
// (the fraction (value − minimum) / (maximum − minimum)) and the mapping between the value
// and a pixel of the bar. A drag keeps the value at the press and reports on release
// whether the user changed it.
// Plain value type, no thread rules: it belongs to its slider.
#pragma once

#include "support/SupportDefs.h"

namespace BPrivate {

class SliderModel {
public:
    SliderModel(int32 minimum, int32 maximum);

    // Swaps reversed limits; the value is clamped into the new range.
    void SetLimits(int32 minimum, int32 maximum);
    int32 Minimum() const { return fMin; }
    int32 Maximum() const { return fMax; }

    // Both clamp; they return whether the value changed.
    bool SetValue(int32 value);
    bool SetPosition(float position);
    int32 Value() const { return fValue; }
    float Position() const;

    // The bar runs from pixel barLeft (minimum) to barRight (maximum).
    void SetBar(float barLeft, float barRight);
    float BarLeft() const { return fBarLeft; }
    float BarRight() const { return fBarRight; }
    float ThumbCenter() const;
    int32 ValueAt(float x) const;

    // Dragging: the value follows the pointer (keeping where the thumb was grabbed when the
    // press is within thumbHalfWidth of its centre); EndDrag tells whether it ends changed.
    bool BeginDrag(float x, float thumbHalfWidth = 0);
    bool DragTo(float x);
    bool EndDrag();
    bool IsDragging() const { return fDragging; }

    // Arrow keys: a step of at least one unit, a hundredth of the range.
    int32 KeyStep() const;

private:
    int32 fMin, fMax, fValue;
    float fBarLeft = 0, fBarRight = 100;
    bool fDragging = false;
    int32 fValueAtPress = 0;
    float fGrab = 0; // pointer offset from the thumb's centre during a drag
};

} // namespace BPrivate
