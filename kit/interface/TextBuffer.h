// The editing logic of a one-line text field, apart from drawing: UTF-8 text, a caret and
// a selection between the caret and an anchor, all as byte offsets that always fall on
// character boundaries. Typed text replaces the selection; the text never exceeds its
// byte limit and never holds a control character or a broken UTF-8 sequence.
// Plain value type, no thread rules: it belongs to its text control.
#pragma once

#include <string>

#include "support/SupportDefs.h"

namespace BPrivate {

class TextBuffer {
public:
    explicit TextBuffer(int32 maxBytes = 255) : fMax(maxBytes) {}

    void SetText(const char* text); // caret at the end, nothing selected
    const std::string& Text() const { return fText; }

    // Inserts what it can of utf8 (whole, valid, printable characters within the limit).
    void Insert(const char* utf8);
    void Backspace();
    void Delete();
    // extend: Shift held, the selection grows instead of collapsing.
    void Left(bool extend);
    void Right(bool extend);
    void Home(bool extend);
    void End(bool extend);
    void SelectAll();
    void Select(int32 from, int32 to); // snapped to character boundaries
    void SetCaret(int32 offset, bool extend);

    int32 Caret() const { return fCaret; }
    int32 SelectionStart() const { return fCaret < fAnchor ? fCaret : fAnchor; }
    int32 SelectionEnd() const { return fCaret < fAnchor ? fAnchor : fCaret; }
    bool HasSelection() const { return fCaret != fAnchor; }
    std::string SelectedText() const {
        return fText.substr(size_t(SelectionStart()), size_t(SelectionEnd() - SelectionStart()));
    }

    // Character boundaries around an offset.
    int32 PreviousBoundary(int32 offset) const;
    int32 NextBoundary(int32 offset) const;

private:
    void DeleteSelection();
    int32 Snap(int32 offset) const;

    std::string fText;
    int32 fCaret = 0, fAnchor = 0;
    int32 fMax;
};

} // namespace BPrivate
