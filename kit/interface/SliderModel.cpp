/*
 * Holds an integer within limits and maps it to a fraction and to a pixel on a bar. Positions and
 * drags reach the value through SetValue, so its clamp and its answer about a change hold for them
 * too. A drag runs from BeginDrag through DragTo to EndDrag, which share the grab offset and the
 * value at the press.
 */
#include "interface/SliderModel.h"

#include <algorithm>
#include <cmath>

namespace BPrivate {

SliderModel::SliderModel(int32 minimum, int32 maximum) : fMin(0), fMax(0), fValue(0) {
    SetLimits(minimum, maximum);
    // Zero may lie inside the limits, as in -10 to 10, so clamping alone would not start at the
    // minimum.
    fValue = fMin;
}

void SliderModel::SetLimits(int32 minimum, int32 maximum) {
    if (minimum > maximum) std::swap(minimum, maximum);
    fMin = minimum, fMax = maximum;
    fValue = std::clamp(fValue, fMin, fMax);
}

bool SliderModel::SetValue(int32 value) {
    value = std::clamp(value, fMin, fMax);
    if (value == fValue) return false;
    fValue = value;
    return true;
}

bool SliderModel::SetPosition(float position) {
    if (!std::isfinite(position)) return false;
    position = std::clamp(position, 0.0f, 1.0f);
    // The span can reach 4294967295, more than int32 holds, so it is formed in double.
    double span = double(fMax) - double(fMin);
    return SetValue(int32(std::lround(double(fMin) + double(position) * span)));
}

float SliderModel::Position() const {
    if (fMax == fMin) return 0;
    return float((double(fValue) - double(fMin)) / (double(fMax) - double(fMin)));
}

void SliderModel::SetBar(float barLeft, float barRight) {
    fBarLeft = barLeft;
    fBarRight = std::max(barLeft, barRight);
}

float SliderModel::ThumbCenter() const {
    return fBarLeft + Position() * (fBarRight - fBarLeft);
}

int32 SliderModel::ValueAt(float x) const {
    float width = fBarRight - fBarLeft;
    if (width <= 0 || !std::isfinite(x)) return fMin;
    double fraction = std::clamp(double(x - fBarLeft) / double(width), 0.0, 1.0);
    return int32(std::lround(double(fMin) + fraction * (double(fMax) - double(fMin))));
}

bool SliderModel::BeginDrag(float x, float thumbHalfWidth) {
    fDragging = true;
    fValueAtPress = fValue;
    // A press on the thumb holds it where it was grabbed; elsewhere the thumb comes to it.
    float offset = x - ThumbCenter();
    // With the centre at 50 and a half width of 6, a press at 53 keeps 3, so DragTo(63) looks up
    // pixel 60; a press at 70 keeps 0 and brings the thumb there.
    fGrab = std::isfinite(x) && std::fabs(offset) <= thumbHalfWidth ? offset : 0;
    return fGrab == 0 && SetValue(ValueAt(x));
}

bool SliderModel::DragTo(float x) {
    return fDragging && SetValue(ValueAt(x - fGrab));
}

bool SliderModel::EndDrag() {
    if (!fDragging) return false;
    fDragging = false;
    return fValue != fValueAtPress;
}

int32 SliderModel::KeyStep() const {
    int64 span = int64(fMax) - int64(fMin);
    return int32(std::max<int64>(1, span / 100));
}

} // namespace BPrivate
