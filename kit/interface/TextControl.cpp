/*
 * Shows and edits one line of text held in a TextBuffer; this class turns pixels, keys and
 * clipboard text into calls on that buffer. XOf and OffsetAt translate between byte offsets and x
 * positions, taking in the divider and the scroll offset. Edits and caret keys end with
 * KeepCaretVisible and then Invalidate, so that Draw finds the scroll offset settled.
 */
#include "interface/TextControl.h"

#include <algorithm>
#include <cmath>

#include "app/AppDefs.h"
#include "app/Message.h"
#include "backends/Display.h"
#include "interface/ControlLook.h"
#include "interface/Window.h"

using BPrivate::ControlLook;

BTextControl::BTextControl(BRect frame, const char* name, const char* label,
                           const char* initialText, BMessage* message, uint32 resizingMode,
                           uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags) {
    fBuffer.SetText(initialText);
    // Leaves 8 pixels between label and field. Without a label the divider is 0: the field takes
    // the full width and Draw skips the label.
    fDivider = label && *label ? std::ceil(StringWidth(label)) + 8 : 0;
}

BTextControl::~BTextControl() = default;

BRect BTextControl::FieldFrame() const {
    BRect b = Bounds();
    return BRect(b.left + fDivider, b.top, b.right, b.bottom);
}

float BTextControl::XOf(int32 offset) const {
    // Measures the whole text before the offset, so offset must lie on a character boundary or the
    // last character would be cut.
    std::string head = fBuffer.Text().substr(0, size_t(std::max<int32>(0, offset)));
    return FieldFrame().left + 4 - fScroll + StringWidth(head.c_str());
}

int32 BTextControl::OffsetAt(float x) const {
    int32 best = 0;
    float bestDistance = 1e9f;
    int32 size = int32(fBuffer.Text().size());
    // Tries each character boundary and keeps the nearest; the earlier one wins a tie. With
    // boundaries at x 4, 12 and 20, a click at 17 picks the third.
    for (int32 o = 0;; o = fBuffer.NextBoundary(o)) {
        float d = std::fabs(XOf(o) - x);
        if (d < bestDistance) bestDistance = d, best = o;
        // Tested after measuring, so the end of the text can be chosen too; NextBoundary stays at
        // the end, so this is also what stops the loop.
        if (o >= size) break;
    }
    return best;
}

void BTextControl::KeepCaretVisible() {
    BRect field = FieldFrame();
    float inner = field.Width() - 8;
    // Caret position relative to the text's left margin, with the current scroll already taken
    // off. For an inner width of 100, a caret at 130 scrolls by 30 and then stands at 100; one at
    // -12 scrolls back by 12.
    float caret = XOf(fBuffer.Caret()) - (field.left + 4);
    if (caret < 0) fScroll += caret;
    if (caret > inner) fScroll += caret - inner;
    fScroll = std::max(0.0f, fScroll);
}

void BTextControl::Draw(BRect) {
    rgb_color base = ViewColor() == B_TRANSPARENT_COLOR ? ControlLook::kPanel : ViewColor();
    BRect b = Bounds();
    float y = ControlLook::Baseline(this, b);
    if (fDivider > 0) {
        SetHighColor(base);
        FillRect(BRect(b.left, b.top, b.left + fDivider - 1, b.bottom));
        SetHighColor(IsEnabled() ? ControlLook::kText : ControlLook::kDisabledText);
        DrawString(Label(), BPoint(b.left + 1, y));
    }
    BRect field = FieldFrame();
    ControlLook::SunkenBevel(this, field, base);
    BRect inside = field.InsetByCopy(2, 2);
    SetHighColor(ControlLook::kField);
    FillRect(inside);
    bool focused = ShowsFocus();
    if (focused) {
        SetHighColor(ControlLook::kFocus);
        StrokeRect(inside);
    }
    if (fBuffer.HasSelection()) {
        float x0 = std::max(inside.left + 1, XOf(fBuffer.SelectionStart()));
        // The right edge of a rectangle is part of it, so 1 is taken off to stop before the next
        // character. A selection scrolled out of the field gives x1 < x0 and is not filled.
        float x1 = std::min(inside.right - 1, XOf(fBuffer.SelectionEnd()) - 1);
        SetHighColor(focused ? ControlLook::kSelection : ControlLook::Tint(base, -0.2f));
        if (x1 >= x0) FillRect(BRect(x0, inside.top + 2, x1, inside.bottom - 2));
    }
    // The text is drawn in two colours over the selection; clipping keeps it in the field.
    SetHighColor(ControlLook::kText);
    const std::string& t = fBuffer.Text();
    if (!fBuffer.HasSelection() || !focused) {
        DrawString(t.c_str(), BPoint(XOf(0), y));
    } else {
        // The pieces before, inside and after the selection each start at their own XOf. An empty
        // piece has length 0, which DrawString skips.
        int32 s = fBuffer.SelectionStart(), e = fBuffer.SelectionEnd();
        DrawString(t.c_str(), s, BPoint(XOf(0), y));
        SetHighColor(ControlLook::kSelectedText);
        DrawString(t.c_str() + s, e - s, BPoint(XOf(s), y));
        SetHighColor(ControlLook::kText);
        DrawString(t.c_str() + e, int32(t.size()) - e, BPoint(XOf(e), y));
    }
    if (focused && !fBuffer.HasSelection()) {
        float x = std::floor(XOf(fBuffer.Caret()));
        SetHighColor(ControlLook::kText);
        StrokeLine(BPoint(x, inside.top + 2), BPoint(x, inside.bottom - 2));
    }
    // Text scrolled past the field's edges must not show over the frame.
    ControlLook::SunkenBevel(this, field, base);
    // Repaints the columns just inside the bevel, where scrolled text may have been drawn; this
    // also covers the sides of the focus ring, hence the second StrokeRect below.
    SetHighColor(ControlLook::kField);
    StrokeLine(BPoint(inside.left, inside.top), BPoint(inside.left, inside.bottom));
    StrokeLine(BPoint(inside.right, inside.top), BPoint(inside.right, inside.bottom));
    if (focused) {
        SetHighColor(ControlLook::kFocus);
        StrokeRect(inside);
    }
}

void BTextControl::MouseDown(BPoint where) {
    if (!IsEnabled()) return;
    MakeFocus(true);
    // The hook receives only the point; clicks, modifiers and buttons come from the message being
    // handled. Without one it counts as a plain single click.
    BMessage* current = Window() ? Window()->CurrentMessage() : nullptr;
    int32 clicks = current ? current->GetInt32("clicks", 1) : 1;
    uint32 mods = current ? uint32(current->GetInt32("modifiers", 0)) : 0;
    if (current && (current->GetInt32("buttons", 0) & B_TERTIARY_MOUSE_BUTTON)) {
        // Collapses the selection first, so the pasted text is added at the click instead of
        // replacing what was selected.
        fBuffer.SetCaret(OffsetAt(where.x), false);
        Paste(true);
        return;
    }
    if (clicks >= 2) {
        fBuffer.SelectAll();
        // fSelecting is not raised here, so moving the pointer before the release does not shrink
        // the selection.
        OfferSelection();
    } else {
        fBuffer.SetCaret(OffsetAt(where.x), (mods & B_SHIFT_KEY) != 0);
        fSelecting = true;
    }
    Invalidate();
}

void BTextControl::MouseMoved(BPoint where, uint32, const BMessage*) {
    if (!fSelecting) return;
    fBuffer.SetCaret(OffsetAt(where.x), true);
    KeepCaretVisible();
    Invalidate();
}

void BTextControl::MouseUp(BPoint) {
    if (fSelecting) OfferSelection();
    fSelecting = false;
}

void BTextControl::OfferSelection() {
    // A click that only places the caret thus leaves the earlier primary selection in place.
    if (!fBuffer.HasSelection()) return;
    if (BPrivate::Display* display = BPrivate::display_if_open())
        display->SetClipboardText(fBuffer.SelectedText(), true);
}

void BTextControl::Paste(bool primary) {
    BPrivate::Display* display = BPrivate::display_if_open();
    if (!display) return;
    std::string text = display->ClipboardText(primary);
    // Line breaks at the end are dropped, the others become spaces: "a\tb\n" gives "a b". Insert
    // discards control characters, so without this the words would run together as "ab".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    fBuffer.Insert(text.c_str());
    KeepCaretVisible();
    Invalidate();
}

bool BTextControl::EditKey(char key, uint32 mods) {
    // Returns true when the key is used up and KeyDown must stop. That includes Ctrl keys with no
    // function here, so Ctrl with an arrow does not move the caret.
    bool ctrl = mods & B_COMMAND_KEY, shift = mods & B_SHIFT_KEY;
    // Makes Ctrl with a capital letter, as with Shift held, act like the small one.
    if (ctrl && key >= 'A' && key <= 'Z') key = char(key - 'A' + 'a');
    BPrivate::Display* display = BPrivate::display_if_open();
    bool copy =
        (ctrl && (key == 'c' || key == 'x' || key == B_INSERT)) || (shift && key == B_DELETE);
    bool cut = (ctrl && key == 'x') || (shift && key == B_DELETE);
    if (copy) {
        if (fBuffer.HasSelection() && display)
            display->SetClipboardText(fBuffer.SelectedText(), false);
        if (cut) fBuffer.Delete();
    } else if ((ctrl && key == 'v') || (shift && !ctrl && key == B_INSERT)) {
        Paste(false);
    } else if (ctrl && key == 'a') {
        fBuffer.SelectAll();
        OfferSelection();
    } else {
        return ctrl; // other Ctrl keys type nothing
    }
    KeepCaretVisible();
    Invalidate();
    return true;
}

void BTextControl::KeyDown(const char* bytes, int32 numBytes) {
    if (!IsEnabled() || numBytes <= 0) return;
    BMessage* current = Window() ? Window()->CurrentMessage() : nullptr;
    uint32 mods = current ? uint32(current->GetInt32("modifiers", 0)) : 0;
    bool shift = (mods & B_SHIFT_KEY) != 0;
    // Comes before the switch so that Shift+Delete cuts instead of reaching the plain B_DELETE
    // case.
    if (numBytes == 1 && EditKey(bytes[0], mods)) return;
    if (numBytes == 1) {
        switch (bytes[0]) {
        case B_BACKSPACE:
            fBuffer.Backspace();
            break;
        case B_DELETE:
            fBuffer.Delete();
            break;
        case B_LEFT_ARROW:
            fBuffer.Left(shift);
            OfferSelection();
            break;
        case B_RIGHT_ARROW:
            fBuffer.Right(shift);
            OfferSelection();
            break;
        case B_HOME:
        case B_UP_ARROW:
            fBuffer.Home(shift);
            OfferSelection();
            break;
        case B_END:
        case B_DOWN_ARROW:
            fBuffer.End(shift);
            OfferSelection();
            break;
        case B_RETURN:
            // Neither text nor caret has changed, so this returns without scrolling or redrawing.
            Invoke();
            return;
        case B_TAB:
        case B_ESCAPE:
            return BControl::KeyDown(bytes, numBytes);
        default: {
            std::string text(bytes, size_t(numBytes));
            fBuffer.Insert(text.c_str());
        }
        }
    } else {
        // The string supplies the ending zero that Insert needs to find the length.
        std::string text(bytes, size_t(numBytes));
        fBuffer.Insert(text.c_str());
    }
    KeepCaretVisible();
    Invalidate();
}

void BTextControl::SetText(const char* text) {
    fBuffer.SetText(text);
    // A scroll left over from a longer text would hide the start of a short one: KeepCaretVisible
    // goes back only as far as the caret, which is now at the end.
    fScroll = 0;
    KeepCaretVisible();
    Invalidate();
}

void BTextControl::SetDivider(float x) {
    fDivider = std::max(0.0f, x);
    Invalidate();
}
