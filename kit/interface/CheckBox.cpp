/*
 * Draws a box with a label and flips its value on a completed click or on Space. The mouse methods
 * share a tracker with BControl's press helpers, and Draw shades the box while that tracker is
 * armed. Both kinds of input end in Toggle, which stores the value and then sends the message.
 */
#include "interface/CheckBox.h"

#include <cmath>

#include "interface/ControlLook.h"

using BPrivate::ControlLook;

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
                     uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags) {}

BCheckBox::~BCheckBox() = default;

BRect BCheckBox::BoxFrame() const {
    float line = ControlLook::LineHeight(this);
    float size = 12;
    // Centres the 12-pixel box in the text line, one pixel down: a line height of 16 gives floor(4
    // / 2) + 1 = 3, so the box covers rows 3 to 14.
    float top = std::floor((line - size) / 2) + 1;
    return BRect(1, top, size, top + size - 1);
}

void BCheckBox::Draw(BRect) {
    rgb_color base = ViewColor() == B_TRANSPARENT_COLOR ? ControlLook::kPanel : ViewColor();
    BRect box = BoxFrame();
    BRect line(0, 0, Bounds().right, ControlLook::LineHeight(this) + 1);
    SetHighColor(base);
    // Clears the line first, because the box and label are painted over it.
    FillRect(line);
    ControlLook::SunkenBevel(this, box, base);
    BRect inside = box.InsetByCopy(2, 2);
    SetHighColor(fTracker.IsArmed() ? ControlLook::Tint(base, -0.1f) : ControlLook::kField);
    FillRect(inside);
    if (Value() != 0)
        ControlLook::CheckMark(this, inside,
                               IsEnabled() ? ControlLook::kText : ControlLook::kDisabledText);
    float x = box.right + 6;
    float y = ControlLook::Baseline(this, line);
    SetHighColor(IsEnabled() ? ControlLook::kText : ControlLook::kDisabledText);
    DrawString(Label(), BPoint(x, y));
    if (ShowsFocus()) {
        SetHighColor(ControlLook::kFocus);
        StrokeLine(BPoint(x, y + 2), BPoint(x + StringWidth(Label()), y + 2));
    }
}

void BCheckBox::MouseDown(BPoint where) {
    BeginPress(where, fTracker);
}

void BCheckBox::MouseMoved(BPoint where, uint32, const BMessage*) {
    MovePress(where, fTracker);
}

void BCheckBox::MouseUp(BPoint where) {
    if (EndPress(where, fTracker)) Toggle();
}

void BCheckBox::KeyDown(const char* bytes, int32 numBytes) {
    if (IsEnabled() && numBytes == 1 && bytes[0] == B_SPACE) return Toggle();
    BControl::KeyDown(bytes, numBytes);
}

void BCheckBox::Toggle() {
    // The value changes before Invoke, which copies the current value into the message. Any
    // nonzero value toggles to 0.
    SetValue(Value() ? B_CONTROL_OFF : B_CONTROL_ON);
    Invoke();
}
