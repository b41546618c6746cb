// Fonts: FreeType faces found through fontconfig (DejaVu Sans), anti-aliased, with a glyph
// cache shared by every thread (behind its own lock). be_plain_font and be_bold_font exist
// once the interface kit is initialised (on first use).
// Threads: any thread may measure or draw with any BFont; the glyph cache's lock is taken
// inside (B_LOCK_RANK_GLYPH_CACHE in support/LockOrder.h).
// A size is in pixels (points at 72 dpi); text is UTF-8, a bad sequence shows as U+FFFD.
#pragma once

#include <functional>

#include "support/SupportDefs.h"

class BString;

// Where TruncateString takes characters out.
enum { B_TRUNCATE_END = 0, B_TRUNCATE_BEGINNING = 1 };

struct font_height {
    float ascent, descent, leading;
};

class BFont {
public:
    BFont(); // the plain font at 12 points
    BFont(const BFont* font);

    void SetSize(float size);
    float Size() const { return fSize; }
    void SetBold(bool bold) { fBold = bold; }
    bool IsBold() const { return fBold; }
    float StringWidth(const char* text) const;
    float StringWidth(const char* text, int32 length) const;
    void GetHeight(font_height* height) const;
    // A text wider than width loses whole characters at its end (or beginning) for an
    // ellipsis ("…") until it fits; one that fits is left alone.
    void TruncateString(BString* inOut, uint32 mode, float width) const;
    bool operator==(const BFont& o) const { return fSize == o.fSize && fBold == o.fBold; }

private:
    float fSize = 12;
    bool fBold = false;
};

extern const BFont* be_plain_font;
extern const BFont* be_bold_font;

namespace BPrivate {

// One rendered glyph: 8-bit coverage in rows of width bytes, whose top left pixel lies at
// (pen + left, baseline − top).
struct GlyphImage {
    int32 left, top, width, height;
    const uint8* coverage;
};

// Lays out length bytes of text from pen 0 on the baseline and calls draw with each glyph and
// its pen position, in order. The glyph cache is locked during the calls: draw must take no
// lock and not call back into the font code. Pen positions and StringWidth agree.
void render_text(const BFont& font, const char* text, int32 length,
                 const std::function<void(const GlyphImage&, int32 pen)>& draw);

} // namespace BPrivate
