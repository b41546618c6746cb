// Fonts: FreeType faces found through fontconfig (DejaVu Sans), anti-aliased, with a glyph
// cache shared by every thread (behind its own lock). be_plain_font and be_bold_font exist
// once the interface kit is initialised (on first use).
#pragma once

#include "support/SupportDefs.h"

struct font_height {
    float ascent, descent, leading;
};

class BFont {
public:
    BFont();  // the plain font at 12 points
    BFont(const BFont* font);

    void SetSize(float size);
    float Size() const { return fSize; }
    void SetBold(bool bold) { fBold = bold; }
    bool IsBold() const { return fBold; }
    float StringWidth(const char* text) const;
    float StringWidth(const char* text, int32 length) const;
    void GetHeight(font_height* height) const;
    bool operator==(const BFont& o) const { return fSize == o.fSize && fBold == o.fBold; }

private:
    float fSize = 12;
    bool fBold = false;
};

extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
