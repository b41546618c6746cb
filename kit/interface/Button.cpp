/*
 * Draws a push button and turns mouse and key input into Invoke calls. The mouse methods pass a
 * press through BControl's helpers with one shared tracker, whose armed state also selects the
 * pressed look. Keys bypass the tracker and invoke at once.
 */
#include "interface/Button.h"

#include <cmath>

#include "interface/ControlLook.h"

using BPrivate::ControlLook;

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
                 uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags) {}

BButton::~BButton() = default;

void BButton::Draw(BRect) {
    BRect r = Bounds();
    rgb_color base = ViewColor() == B_TRANSPARENT_COLOR ? ControlLook::kPanel : ViewColor();
    ControlLook::Button(this, r, base, IsPressed(), IsEnabled(), fDefault);
    float width = StringWidth(Label());
    // Centres the label on a whole pixel: edges 0 and 99 with a width of 40 give floor(29.5 + 0.5)
    // = 30.
    float x = std::floor((r.left + r.right - width) / 2 + 0.5f);
    float y = ControlLook::Baseline(this, r);
    if (IsPressed()) x += 1, y += 1;
    SetHighColor(IsEnabled() ? ControlLook::kText : ControlLook::kDisabledText);
    DrawString(Label(), BPoint(x, y));
    if (ShowsFocus()) {
        SetHighColor(ControlLook::kFocus);
        StrokeLine(BPoint(x, y + 2), BPoint(x + width, y + 2));
    }
}

void BButton::MouseDown(BPoint where) {
    BeginPress(where, fTracker);
}

void BButton::MouseMoved(BPoint where, uint32, const BMessage*) {
    MovePress(where, fTracker);
}

void BButton::MouseUp(BPoint where) {
    if (EndPress(where, fTracker)) Invoke();
}

void BButton::KeyDown(const char* bytes, int32 numBytes) {
    // A disabled button still passes its keys on, so Tab can leave it.
    if (IsEnabled() && numBytes == 1 && (bytes[0] == B_RETURN || bytes[0] == B_SPACE)) {
        Invoke();
        return;
    }
    BControl::KeyDown(bytes, numBytes);
}

void BButton::MakeDefault(bool isDefault) {
    if (fDefault == isDefault) return;
    fDefault = isDefault;
    Invalidate();
}
