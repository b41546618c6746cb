// The one look of every control, menu and panel: a classic grey toolkit with bevelled
// edges. Each function draws into a view with that view's drawing calls, so it needs what
// the view's drawing needs (the view's window locked, on any thread that holds it); the
// view's high colour is left changed.
#pragma once

#include "support/GraphicsDefs.h"
#include "support/Rect.h"

class BView;

namespace BPrivate {

class ControlLook {
public:
    static constexpr rgb_color kPanel = {216, 216, 216, 255};
    static constexpr rgb_color kText = {0, 0, 0, 255};
    static constexpr rgb_color kDisabledText = {128, 128, 128, 255};
    static constexpr rgb_color kFocus = {0, 70, 200, 255};
    static constexpr rgb_color kSelection = {56, 96, 168, 255};
    static constexpr rgb_color kSelectedText = {255, 255, 255, 255};
    static constexpr rgb_color kField = {255, 255, 255, 255};

    // base moved toward white (amount > 0) or black (amount < 0), amount in −1 .. 1.
    static rgb_color Tint(rgb_color base, float amount);

    // Two-pixel bevels: light top-left and dark bottom-right when raised, the reverse when
    // sunken. The rectangle's edges are the outer pixels.
    static void RaisedBevel(BView* view, BRect r, rgb_color base);
    static void SunkenBevel(BView* view, BRect r, rgb_color base);
    // A slider thumb or scroll bar knob: a dark frame around a raised face.
    static void Knob(BView* view, BRect r, rgb_color face);
    // A push button face with its frame; pressed looks sunken.
    static void Button(BView* view, BRect r, rgb_color base, bool pressed, bool enabled,
                       bool isDefault);
    // A triangle pointing left (0), right (1), up (2) or down (3), inside r.
    static void Arrow(BView* view, BRect r, int direction, rgb_color color);
    // A check mark inside r.
    static void CheckMark(BView* view, BRect r, rgb_color color);
    // The baseline that centres one line of the view's font vertically in r.
    static float Baseline(const BView* view, BRect r);
    static float LineHeight(const BView* view); // ascent + descent, rounded up
};

} // namespace BPrivate
