// A check box: a box and a label; a click (press and release inside) or Space while it has
// the keyboard toggles its value between 0 and 1 and sends its message. SetValue from code
// sends nothing.
//
// Threads: as BControl (the window's lock).
#pragma once

#include "interface/Control.h"

enum { B_CONTROL_OFF = 0, B_CONTROL_ON = 1 };

class BCheckBox : public BControl {
public:
    BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
              uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
              uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BCheckBox() override;

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;

    // The box, in view coordinates.
    BRect BoxFrame() const;

private:
    void Toggle();
    BPrivate::PressTracker fTracker;
};
