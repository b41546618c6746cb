#include "interface/Control.h"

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

void BControl::WindowActivated(bool) { Invalidate(); }

void BControl::SetLabel(const char* label) {
    std::string text = label ? label : "";
    if (text == fLabel) return;
    fLabel = text;
    Invalidate();
}

void BControl::SetValue(int32 value) {
    if (value == fValue) return;
    fValue = value;
    Invalidate();
}

void BControl::SetEnabled(bool enabled) {
    if (enabled == fEnabled) return;
    fEnabled = enabled;
    Invalidate();
}

bool BControl::ShowsFocus() const { return IsFocus() && Window() && Window()->IsActive(); }

status_t BControl::Invoke(BMessage* message) {
    const BMessage* base = message ? message : Message();
    if (!base) return B_BAD_VALUE;
    BMessage copy(*base);
    copy.AddInt64("when", system_time());
    copy.AddPointer("source", this);
    copy.AddInt32("be:value", fValue);
    return InvokeTo(&copy, BMessenger(Window()));
}
