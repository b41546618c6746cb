#include "interface/StringView.h"

#include <cmath>

#include "support/String.h"

BStringView::BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode,
                         uint32 flags)
    : BView(frame, name, resizingMode, flags), fText(text ? text : "") {}

BStringView::~BStringView() = default;

void BStringView::AttachedToWindow() {
    if (!Parent()) return;
    rgb_color c = Parent()->ViewColor();
    if (c == B_TRANSPARENT_COLOR) return;
    SetViewColor(c);
    SetLowColor(c);
}

void BStringView::Draw(BRect) {
    BRect r = Bounds();
    // A text wider than the view ends in an ellipsis instead of being cut anywhere.
    BString shown(fText.c_str());
    BFont font;
    GetFont(&font);
    font.TruncateString(&shown, B_TRUNCATE_END, r.Width());
    float width = StringWidth(shown.String());
    float x = r.left + 1;
    if (fAlign == B_ALIGN_RIGHT) x = r.right - width;
    if (fAlign == B_ALIGN_CENTER) x = std::floor((r.left + r.right - width) / 2);
    font_height fh;
    GetFontHeight(&fh);
    // Text sits at the top so a view taller than a line keeps it where the label belongs.
    float y = r.top + std::ceil(fh.ascent);
    DrawString(shown.String(), BPoint(x, y)); // in the high colour, black unless set
}

void BStringView::SetText(const char* text) {
    std::string t = text ? text : "";
    if (t == fText) return;
    fText = t;
    Invalidate();
}

void BStringView::SetAlignment(alignment flag) {
    if (flag == fAlign) return;
    fAlign = flag;
    Invalidate();
}
