// A Properties slider that shows its value in the user's units right of its label (volume in
// %, pan as L/R %, duration in ms, transposition in cents), and takes a typed value: a
// double-click on the value opens a small field over it, Enter applies what was typed (as a
// release of the slider would, one step of the history), Escape or a click elsewhere leaves
// it. Window's thread, as BSlider.
#pragma once

#include <functional>
#include <string>

#include "interface/Slider.h"
#include "interface/Window.h"

class BTextControl;

class valueSlider : public BSlider {
public:
    // The value as shown, and a typed text read back into a value of the slider (false for
    // a text that says no value).
    using Format = std::function<std::string(const valueSlider&)>;
    using Parse = std::function<bool(const std::string&, int32* value)>;

    valueSlider(BRect frame, const char* name, const char* label, BMessage* message, int32 minimum,
                int32 maximum, Format format, Parse parse);

    const char* UpdateText() const override;
    void MouseDown(BPoint where) override;

    // Where the value is shown, in the slider's coordinates.
    BRect ValueFrame() const;
    // What the typed text asks for; false when it is no value.
    bool ParseTyped(const std::string& text, int32* value) const { return fParse(text, value); }

    // Sent to the slider's window with "name" (the slider's) and "text" when Enter is
    // pressed in the field.
    enum : uint32 { kTyped = 'vsty' };

private:
    Format fFormat;
    Parse fParse;
    mutable std::string fShown;
};

// The field a double-click opens: a window of its own over the value, since the Properties
// window never takes the keyboard.
class valueEditWin : public BWindow {
public:
    valueEditWin(BRect screenFrame, const char* slider, const char* text, BMessenger target);
    void MessageReceived(BMessage* message) override;
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    void WindowActivated(bool active) override;
    BTextControl* Field() const { return fField; }

private:
    BTextControl* fField;
    std::string fSlider;
    BMessenger fTarget;
    bool fDone = false;
};
