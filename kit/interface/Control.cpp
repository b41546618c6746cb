/*
 * Holds the behaviour controls share: state changes that redraw, the press sequence, message
 * sending and Tab navigation. Subclasses feed mouse events to BeginPress, MovePress and EndPress
 * in that order with their own tracker, and act when EndPress returns true. Keys a subclass does
 * not use reach KeyDown here, which tries Tab before handing them to BView.
 */
#include "interface/Control.h"

#include <vector>

#include "app/AppDefs.h"
#include "app/Message.h"
#include "interface/Window.h"
#include "kernel/OS.h"

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
                   uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags), fLabel(label ? label : "") {
    SetMessage(message);
}

BControl::~BControl() = default;

void BControl::AttachedToWindow() {
    if (Parent()) {
        rgb_color c = Parent()->ViewColor();
        if (c != B_TRANSPARENT_COLOR) {
            SetViewColor(c);
            SetLowColor(c);
        }
    }
}

void BControl::MakeFocus(bool focus) {
    BView::MakeFocus(focus);
    Invalidate();
}

void BControl::WindowActivated(bool) {
    // The focus mark depends on the window being active, so it must be redrawn when that changes.
    Invalidate();
}

void BControl::KeyDown(const char* bytes, int32 numBytes) {
    if (!BPrivate::HandleTabKey(this, bytes, numBytes)) BView::KeyDown(bytes, numBytes);
}

void BControl::SetLabel(const char* label) {
    std::string text = label ? label : "";
    if (text == fLabel) return;
    fLabel = text;
    Invalidate();
}

void BControl::SetValue(int32 value) {
    // An unchanged value costs no redraw.
    if (value == fValue) return;
    fValue = value;
    Invalidate();
}

void BControl::SetEnabled(bool enabled) {
    if (enabled == fEnabled) return;
    fEnabled = enabled;
    Invalidate();
}

void BControl::BeginPress(BPoint where, BPrivate::PressTracker& tracker) {
    // A disabled control never starts the tracker, so the moves and release that follow are
    // ignored as not held.
    if (!IsEnabled()) return;
    if (Flags() & B_NAVIGABLE) MakeFocus(true);
    tracker.Press(Bounds().Contains(where));
    Invalidate();
}

void BControl::MovePress(BPoint where, BPrivate::PressTracker& tracker) {
    if (!tracker.IsHeld()) return;
    bool was = tracker.IsArmed();
    tracker.Move(Bounds().Contains(where));
    // Redraws only when the pointer crosses the control's edge, not on every move.
    if (was != tracker.IsArmed()) Invalidate();
}

bool BControl::EndPress(BPoint where, BPrivate::PressTracker& tracker) {
    if (!tracker.IsHeld()) return false;
    bool fire = tracker.Release(Bounds().Contains(where));
    Invalidate();
    return fire;
}

bool BControl::ShowsFocus() const {
    return IsFocus() && Window() && Window()->IsActive();
}

status_t BControl::Invoke(BMessage* message) {
    const BMessage* base = message ? message : Message();
    if (!base) return B_BAD_VALUE;
    // The fields are added to a copy, so the stored message does not gather another set with each
    // call.
    BMessage copy(*base);
    copy.AddInt64("when", system_time());
    copy.AddPointer("source", this);
    copy.AddInt32("be:value", fValue);
    return InvokeTo(&copy, BMessenger(Window()));
}

namespace BPrivate {

namespace {
void CollectNavigable(BView* view, std::vector<BView*>* out) {
    auto* control = dynamic_cast<BControl*>(view);
    // Only a view's own entry depends on these tests; its children are visited either way, so a
    // plain container does not hide its controls from Tab.
    if ((view->Flags() & B_NAVIGABLE) && !view->IsHidden() && (!control || control->IsEnabled()))
        out->push_back(view);
    for (int32 i = 0; i < view->CountChildren(); i++)
        CollectNavigable(view->ChildAt(i), out);
}
} // namespace

bool NavigateFocus(BView* from, bool backward) {
    BWindow* window = from ? from->Window() : nullptr;
    if (!window) return false;
    std::vector<BView*> views;
    for (int32 i = 0; i < window->CountChildren(); i++)
        CollectNavigable(window->ChildAt(i), &views);
    if (views.empty()) return false;
    size_t count = views.size(), at = count;
    for (size_t i = 0; i < count; i++)
        if (views[i] == from) at = i;
    // Adding count before subtracting keeps the unsigned index from wrapping below zero: with 3
    // views, backward from 0 gives (0 + 3 - 1) % 3 = 2. A starting view that is not in the list
    // goes to the first view, or to the last when moving backward.
    size_t next = at == count ? (backward ? count - 1 : 0)
                              : (backward ? (at + count - 1) % count : (at + 1) % count);
    if (views[next] == from) return false;
    views[next]->MakeFocus(true);
    return true;
}

bool HandleTabKey(BView* view, const char* bytes, int32 numBytes) {
    if (numBytes != 1 || bytes[0] != B_TAB) return false;
    BMessage* current = view->Window() ? view->Window()->CurrentMessage() : nullptr;
    uint32 mods = current ? uint32(current->GetInt32("modifiers", 0)) : 0;
    // Tab with Command or Control is left to the caller's normal key handling.
    if (mods & (B_COMMAND_KEY | B_CONTROL_KEY)) return false;
    // The result is ignored: Tab counts as handled even when there is nowhere to move.
    NavigateFocus(view, (mods & B_SHIFT_KEY) != 0);
    return true;
}

} // namespace BPrivate
