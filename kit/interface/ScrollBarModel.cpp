/*
 * Converts a value in a range to a knob position in pixels and back, and applies presses, repeats
 * and drags. Press records the part and the point hit; Repeat steps from that record, while DragTo
 * uses the grab offset. The value changes only through SetValue and SetRange, which clamp it
 * between fMin and fMax.
 */
#include "interface/ScrollBarModel.h"

#include <algorithm>
#include <cmath>

namespace BPrivate {

// The zeros matter: SetRange reads the old value and ignores non-finite limits, which leaves a 0
// .. 0 range that cannot move.
ScrollBarModel::ScrollBarModel(float minimum, float maximum) : fMin(0), fMax(0), fValue(0) {
    SetRange(minimum, maximum);
}

bool ScrollBarModel::SetRange(float minimum, float maximum) {
    if (!std::isfinite(minimum) || !std::isfinite(maximum)) return false;
    if (minimum > maximum) std::swap(minimum, maximum);
    fMin = minimum, fMax = maximum;
    float old = fValue;
    fValue = std::clamp(fValue, fMin, fMax);
    return fValue != old;
}

bool ScrollBarModel::SetValue(float value) {
    if (!std::isfinite(value)) return false;
    value = std::clamp(value, fMin, fMax);
    if (value == fValue) return false;
    fValue = value;
    return true;
}

void ScrollBarModel::SetProportion(float proportion) {
    fProportion = std::isfinite(proportion) ? std::clamp(proportion, 0.0f, 1.0f) : 0.0f;
}

void ScrollBarModel::SetSteps(float small, float large) {
    if (std::isfinite(small) && small > 0) fSmall = small;
    if (std::isfinite(large) && large > 0) fLarge = large;
}

void ScrollBarModel::SetGeometry(float length, float arrow) {
    fLength = std::max(0.0f, length);
    // At most half the length, so the arrows never overlap: length 20 with arrow 14 gives two
    // arrows of 10 and no track.
    fArrow = std::clamp(arrow, 0.0f, fLength / 2);
}

float ScrollBarModel::KnobLength() const {
    float track = TrackEnd() - TrackStart() + 1;
    if (track <= 0) return 0;
    // Length 100 with arrows of 14 leaves a track of 72: proportion 0.5 gives a knob of 36, while
    // 0.1 gives 7, raised to 10. The track's length caps both.
    float knob = std::max(kMinKnob, std::floor(track * fProportion));
    return std::min(knob, track);
}

float ScrollBarModel::KnobStart() const {
    if (!CanMove()) return 1;
    float travel = TrackEnd() - TrackStart() + 1 - KnobLength();
    float fraction = (fValue - fMin) / (fMax - fMin);
    // Rounds to the nearest pixel. In that track a knob of 36 has 36 pixels of travel, so the
    // middle value puts it at floor(14 + 18 + 0.5) = 32.
    return std::floor(TrackStart() + fraction * std::max(0.0f, travel) + 0.5f);
}

float ScrollBarModel::KnobEnd() const {
    if (!CanMove()) return 0;
    return KnobStart() + KnobLength() - 1;
}

ScrollBarModel::Part ScrollBarModel::PartAt(float along) const {
    if (along < 0 || along > fLength - 1) return kNone;
    if (along < TrackStart()) return kDecrementArrow;
    if (along > TrackEnd()) return kIncrementArrow;
    if (!CanMove()) return kNone;
    if (along < KnobStart()) return kPageDecrement;
    if (along > KnobEnd()) return kPageIncrement;
    return kKnob;
}

bool ScrollBarModel::Press(float along) {
    fPressed = CanMove() ? PartAt(along) : kNone;
    fPressAlong = along;
    if (fPressed == kKnob) {
        fDragging = true;
        fGrab = along - KnobStart();
        return false;
    }
    return Repeat();
}

bool ScrollBarModel::Repeat() {
    switch (fPressed) {
    case kDecrementArrow:
        return SetValue(fValue - fSmall);
    case kIncrementArrow:
        return SetValue(fValue + fSmall);
    // Paging stops once the knob reaches the pointer.
    case kPageDecrement:
        // The knob's edge is computed afresh on each repeat, from the value the last step left.
        return fPressAlong < KnobStart() && SetValue(fValue - fLarge);
    case kPageIncrement:
        return fPressAlong > KnobEnd() && SetValue(fValue + fLarge);
    default:
        return false;
    }
}

bool ScrollBarModel::DragTo(float along) {
    if (!fDragging || !CanMove()) return false;
    float travel = TrackEnd() - TrackStart() + 1 - KnobLength();
    if (travel <= 0) return false;
    // The inverse of KnobStart: with travel 36, track start 14 and a grab of 5, a pointer at 37
    // gives 18 / 36, the middle of the range.
    float fraction = std::clamp((along - fGrab - TrackStart()) / travel, 0.0f, 1.0f);
    return SetValue(fMin + fraction * (fMax - fMin));
}

} // namespace BPrivate
