// A labelled one-line text field: the label on the left, the editable text right of the
// divider. Editing: typed UTF-8 text, Backspace and Delete, Left/Right (with Shift to
// select), Home/End, Ctrl+A to select everything, a click to place the caret and a drag to
// select. Ctrl+X, Ctrl+C and Ctrl+V (and Shift+Delete, Ctrl+Insert, Shift+Insert) cut, copy
// and paste through the desktop's clipboard; what is selected becomes the X primary
// selection, which a middle click pastes. Pasted line breaks and tabs become spaces. Return
// sends the message.
//
// Threads: as BControl (the window's lock).
#pragma once

#include "interface/Control.h"
#include "interface/TextBuffer.h"

class BTextControl : public BControl {
public:
    BTextControl(BRect frame, const char* name, const char* label, const char* initialText,
                 BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                 uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BTextControl() override;

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;

    void SetText(const char* text); // copied; caret at the end
    const char* Text() const { return fBuffer.Text().c_str(); }
    void SetDivider(float x); // where the field starts
    float Divider() const { return fDivider; }
    // The editing state, for the panel and for tests.
    BPrivate::TextBuffer& Buffer() { return fBuffer; }
    BRect FieldFrame() const;

private:
    int32 OffsetAt(float x) const;
    float XOf(int32 offset) const;
    void KeepCaretVisible();
    bool EditKey(char key, uint32 modifiers); // clipboard and select-all keys
    void Paste(bool primary);
    void OfferSelection(); // as the primary selection

    BPrivate::TextBuffer fBuffer;
    float fDivider;
    float fScroll = 0; // how far the text is scrolled left inside the field
    bool fSelecting = false;
};
