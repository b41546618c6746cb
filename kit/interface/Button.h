// A push button: sends its message when the user clicks it (press and release inside), or
// presses Return or Space while it has the keyboard. A press dragged out and released
// outside sends nothing.
//
// Threads: as BControl (the window's lock).
#pragma once

#include "interface/Control.h"

class BButton : public BControl {
public:
    BButton(BRect frame, const char* name, const char* label, BMessage* message,
            uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
            uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BButton() override;

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;

    // The default button has a heavier frame; its window's Return key is meant for it.
    void MakeDefault(bool isDefault);
    bool IsDefault() const { return fDefault; }
    bool IsPressed() const { return fTracker.IsArmed(); }

private:
    BPrivate::PressTracker fTracker;
    bool fDefault = false;
};
