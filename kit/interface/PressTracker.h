// The input logic of a push control, apart from its drawing. States:
//   idle     no button held on the control
//   armed    held, pointer inside: the control shows pressed, a release fires it
//   disarmed held, pointer dragged out: shown raised, a release fires nothing
// Drag out disarms, drag back re-arms; only a release while armed fires.
// Plain value type, no thread rules: it belongs to its control.
#pragma once

namespace BPrivate {

class PressTracker {
public:
    void Press(bool inside) { fHeld = true, fInside = inside; }
    void Move(bool inside) {
        if (fHeld) fInside = inside;
    }
    // True when the release completes a press: the control acts.
    bool Release(bool inside) {
        bool fire = fHeld && inside;
        fHeld = false, fInside = false;
        return fire;
    }
    void Cancel() { fHeld = false, fInside = false; }
    bool IsHeld() const { return fHeld; }
    bool IsArmed() const { return fHeld && fInside; }

private:
    bool fHeld = false, fInside = false;
};

} // namespace BPrivate
