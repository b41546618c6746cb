/*
 * Draws bevels, knobs, buttons, arrows and check marks with a view's own drawing calls, and works
 * out where a line of text sits. Tint derives the shades, so a caller passes a single base colour.
 * The raised and sunken forms share Bevel and differ in which tints they hand it. Framed shapes
 * are painted from the outside in, the rectangle shrinking by a pixel per frame, and a face is
 * filled before the bevel that lies on it.
 */
#include "interface/ControlLook.h"

#include <algorithm>
#include <cmath>

#include "interface/View.h"

namespace BPrivate {

rgb_color ControlLook::Tint(rgb_color base, float amount) {
    // Moves one channel the fraction a of the way to 255 or 0; capping a at 1 keeps the result
    // within a uint8. From 216, an amount of 0.8 gives 216 + 39 * 0.8 = 247.2, so 247, and -0.25
    // gives 162.
    auto mix = [amount](uint8 c) {
        float target = amount > 0 ? 255.0f : 0.0f;
        float a = std::min(1.0f, std::fabs(amount));
        return uint8(std::lround(c + (target - c) * a));
    };
    return make_color(mix(base.red), mix(base.green), mix(base.blue), base.alpha);
}

static void Bevel(BView* view, BRect r, rgb_color outerLight, rgb_color innerLight,
                  rgb_color innerDark, rgb_color outerDark) {
    view->BeginLineArray(8);
    view->AddLine(r.LeftBottom(), r.LeftTop(), outerLight);
    view->AddLine(r.LeftTop(), r.RightTop(), outerLight);
    // The dark lines leave out the top right and bottom left corner pixels, which keep the light
    // colour drawn before.
    view->AddLine(r.RightTop() + BPoint(0, 1), r.RightBottom(), outerDark);
    view->AddLine(r.RightBottom(), r.LeftBottom() + BPoint(1, 0), outerDark);
    r.InsetBy(1, 1);
    view->AddLine(r.LeftBottom(), r.LeftTop(), innerLight);
    view->AddLine(r.LeftTop(), r.RightTop(), innerLight);
    view->AddLine(r.RightTop() + BPoint(0, 1), r.RightBottom(), innerDark);
    view->AddLine(r.RightBottom(), r.LeftBottom() + BPoint(1, 0), innerDark);
    view->EndLineArray();
}

void ControlLook::RaisedBevel(BView* view, BRect r, rgb_color base) {
    Bevel(view, r, Tint(base, 0.8f), Tint(base, 0.4f), Tint(base, -0.25f), Tint(base, -0.55f));
}

void ControlLook::SunkenBevel(BView* view, BRect r, rgb_color base) {
    Bevel(view, r, Tint(base, -0.35f), Tint(base, -0.6f), Tint(base, 0.3f), Tint(base, 0.8f));
}

void ControlLook::Knob(BView* view, BRect r, rgb_color face) {
    view->SetHighColor(Tint(face, -0.6f));
    view->StrokeRect(r);
    r.InsetBy(1, 1);
    view->SetHighColor(face);
    view->FillRect(r);
    RaisedBevel(view, r, face);
}

void ControlLook::Button(BView* view, BRect r, rgb_color base, bool pressed, bool enabled,
                         bool isDefault) {
    // The default ring takes its pixel from r, so the frame and face shrink instead of spilling
    // outside.
    if (isDefault) {
        view->SetHighColor(Tint(base, -0.7f));
        view->StrokeRect(r);
        r.InsetBy(1, 1);
    }
    view->SetHighColor(enabled ? Tint(base, -0.6f) : Tint(base, -0.3f));
    view->StrokeRect(r);
    r.InsetBy(1, 1);
    rgb_color face = pressed ? Tint(base, -0.15f) : Tint(base, 0.15f);
    view->SetHighColor(face);
    view->FillRect(r);
    if (pressed)
        SunkenBevel(view, r, face);
    else
        RaisedBevel(view, r, face);
}

void ControlLook::Arrow(BView* view, BRect r, int direction, rgb_color color) {
    float cx = std::floor((r.left + r.right) / 2), cy = std::floor((r.top + r.bottom) / 2);
    // With Width() and Height() both 14, s is 4: the triangle is 4 long from base to tip and 8
    // across its base.
    float s = std::max(2.0f, std::floor(std::min(r.Width(), r.Height()) / 3));
    view->SetHighColor(color);
    switch (direction) {
    case 0:
        view->FillTriangle({cx - s / 2, cy}, {cx + s / 2, cy - s}, {cx + s / 2, cy + s});
        break;
    case 1:
        view->FillTriangle({cx + s / 2, cy}, {cx - s / 2, cy - s}, {cx - s / 2, cy + s});
        break;
    case 2:
        view->FillTriangle({cx, cy - s / 2}, {cx - s, cy + s / 2}, {cx + s, cy + s / 2});
        break;
    default:
        view->FillTriangle({cx, cy + s / 2}, {cx - s, cy - s / 2}, {cx + s, cy - s / 2});
        break;
    }
}

void ControlLook::CheckMark(BView* view, BRect r, rgb_color color) {
    view->SetHighColor(color);
    BPoint a(r.left + 1, r.top + r.Height() * 0.5f);
    BPoint b(r.left + r.Width() * 0.4f, r.bottom - 1);
    BPoint c(r.right - 1, r.top + 1);
    // The second pass, one pixel lower, thickens the stroke.
    for (float d = 0; d <= 1; d++) {
        view->StrokeLine(a + BPoint(0, d), b + BPoint(0, d));
        view->StrokeLine(b + BPoint(0, d), c + BPoint(0, d));
    }
}

float ControlLook::LineHeight(const BView* view) {
    font_height fh;
    view->GetFontHeight(&fh);
    return std::ceil(fh.ascent + fh.descent);
}

float ControlLook::Baseline(const BView* view, BRect r) {
    font_height fh;
    view->GetFontHeight(&fh);
    float text = fh.ascent + fh.descent;
    // Height() is one less than the rows covered, hence the + 1. With top 0, Height() 19, ascent
    // 12 and descent 4, the sum 2 + 12 + 0.5 floors to 14, and the result is row 13, the last row
    // of the ascent.
    return std::floor(r.top + (r.Height() + 1 - text) / 2 + fh.ascent + 0.5f) - 1;
}

} // namespace BPrivate
