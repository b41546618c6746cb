// A control: a view with a label, an integer value and a message it sends to its target
// (its window unless another target is set) when the user changes it. Setting a value
// from code sends nothing.
//
// Threads: like every view, a control is used with its window locked (on the window's own
// thread while it dispatches, or after BWindow::Lock). Invoke posts without waiting.
#pragma once

#include <string>

#include "interface/Invoker.h"
#include "interface/PressTracker.h"
#include "interface/View.h"

class BControl : public BView, public BInvoker {
public:
    BControl(BRect frame, const char* name, const char* label, BMessage* message,
             uint32 resizingMode, uint32 flags);
    ~BControl() override;

    // Takes the parent's colours so the control sits on its panel.
    void AttachedToWindow() override;
    void MakeFocus(bool focus = true) override;
    void WindowActivated(bool active) override;
    // Tab and Shift+Tab move the keyboard to the next or previous navigable view.
    void KeyDown(const char* bytes, int32 numBytes) override;

    virtual void SetLabel(const char* label); // copied
    const char* Label() const { return fLabel.c_str(); }
    // Stores and redraws; sends nothing.
    virtual void SetValue(int32 value);
    int32 Value() const { return fValue; }
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const { return fEnabled; }

    // Sends a copy of the message with "when" (int64), "source" (pointer) and "be:value"
    // (int32) added, to the target or else the window.
    status_t Invoke(BMessage* message = nullptr) override;

protected:
    // Stores without redrawing (for subclasses that redraw themselves).
    void SetValueNoUpdate(int32 value) { fValue = value; }
    // A focus mark under the label when the control has the keyboard.
    bool ShowsFocus() const;
    // The mouse input of a push control (see PressTracker.h): the press takes the keyboard
    // if the control is navigable, and the control redraws when it looks pressed or not.
    // EndPress is true when the release completes a click.
    void BeginPress(BPoint where, BPrivate::PressTracker& tracker);
    void MovePress(BPoint where, BPrivate::PressTracker& tracker);
    bool EndPress(BPoint where, BPrivate::PressTracker& tracker);

private:
    std::string fLabel;
    int32 fValue = 0;
    bool fEnabled = true;
};

namespace BPrivate {
// Moves the keyboard from a view to the next (backward: previous) view of its window that
// is B_NAVIGABLE, shown and, for a control, enabled, in the order the views were added,
// wrapping around. False when there is no other such view. Needs the window's lock.
bool NavigateFocus(BView* from, bool backward);
// What the Tab key does in any view: true when it was Tab or Shift+Tab and was handled.
bool HandleTabKey(BView* view, const char* bytes, int32 numBytes);
} // namespace BPrivate
