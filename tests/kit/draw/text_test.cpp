// Text: what DrawString puts down lies in the box StringWidth and GetHeight promise, the
// widths add up, and bad input is drawn as replacement marks, never read past.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "canvas.h"
#include "interface/Font.h"
#include "interface/Painter.h"
#include "support/String.h"

using BPrivate::Painter;

namespace {

// The box of the ink on a canvas, its edges inclusive, with the counts of fully black and of
// partly covered pixels.
struct Ink {
    // The box starts inside out, so the first inked pixel sets all four edges through min and max.
    // With no ink, right and bottom stay -1.
    int32 left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, full = 0, partial = 0;
};

// The box of the pixels that black text on white covered by at least a quarter.
Ink ink_of(const Canvas& c) {
    Ink ink;
    for (int32 y = 0; y < c.buffer.height; y++)
        for (int32 x = 0; x < c.buffer.width; x++) {
            rgb_color p = c.At(x, y);
            // Pixels paler than a quarter covered stay out of the box, so a faint fringe cannot
            // widen it. They still count as partial unless pure white, which the comparison adds
            // as 0.
            if (p.red > 191) {
                ink.partial += p.red < 255;
                continue;
            }
            ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            (p.red == 0 ? ink.full : ink.partial)++;
        }
    return ink;
}

// The size is set on a local font built from the shared one.
BFont font_of(float size, bool bold) {
    BFont f(bold ? be_bold_font : be_plain_font);
    f.SetSize(size);
    return f;
}

TEST(Text, DrawnInsideItsMeasuredBox) {
    for (float size : {10.f, 11.f, 12.f, 16.f})
        for (bool bold : {false, true})
            for (const char* text : {"Volume", "Ready", "0.500 s", "Tjg|", "Transposition"}) {
                SCOPED_TRACE(::testing::Message()
                             << text << " at " << size << (bold ? " bold" : ""));
                BFont font = font_of(size, bold);
                font_height h;
                font.GetHeight(&h);
                float width = font.StringWidth(text);
                // The canvas leaves room on every side of the baseline at (4, 30), so ink that
                // strays from the box is seen rather than cut off.
                Canvas canvas(240, 50);
                Painter p(canvas.Buffer());
                p.DrawString(text, BPoint(4, 30), font);
                Ink ink = ink_of(canvas);
                // This must stop the test: the inside-out box of an empty canvas would pass all
                // four edge checks below.
                ASSERT_GE(ink.right, 0) << "nothing drawn";
                // A slanted first or last letter (V, T) may reach one pixel past its advance.
                EXPECT_GE(ink.left, 4 - 1);
                EXPECT_LE(ink.right, 4 + int32(width));
                // Row 30 counts as the first row of the descent. With an ascent of 9 and a descent
                // of 3, ink may fill rows 21 to 32, which is 12 rows.
                EXPECT_GE(ink.top, 30 - int32(h.ascent));
                EXPECT_LE(ink.bottom, 30 + int32(h.descent) - 1);
                EXPECT_GT(ink.partial, 0) << "anti-aliased edges";
                EXPECT_GT(ink.full, 0) << "fully covered stems";
            }
}

TEST(Text, WidthsAddUpAndGrowWithSizeAndWeight) {
    BFont plain = font_of(12, false), bold = font_of(12, true), small = font_of(10, false);
    EXPECT_EQ(plain.StringWidth(""), 0);
    EXPECT_EQ(plain.StringWidth(nullptr), 0);
    // The exact comparison holds only while no kerning or rounding depends on where the word is
    // split.
    EXPECT_EQ(plain.StringWidth("Duration"), plain.StringWidth("Dura") + plain.StringWidth("tion"));
    // The second argument limits how much of the string is measured: 4 leaves "Dura".
    EXPECT_EQ(plain.StringWidth("Duration", 4), plain.StringWidth("Dura"));
    EXPECT_EQ(plain.StringWidth("ab", 50), plain.StringWidth("ab")); // stops at the end
    EXPECT_GT(bold.StringWidth("Duration"), plain.StringWidth("Duration"));
    EXPECT_LT(small.StringWidth("Duration"), plain.StringWidth("Duration"));
    // The properties' sliders are 110 pixels wide: a label, or both limit labels, fit at
    // 11 pixels; a 12-pixel line fits a 16-pixel string view.
    BFont label = font_of(11, false);
    EXPECT_LT(label.StringWidth("Duration"), 60);
    // Below 90 of the 110 pixels, the two labels keep more than 20 pixels between them.
    EXPECT_LT(label.StringWidth("Left") + label.StringWidth("Right"), 90);
    EXPECT_LT(label.StringWidth("-12 half-tones"), 110);
    font_height h10, h12;
    small.GetHeight(&h10);
    plain.GetHeight(&h12);
    EXPECT_GT(h10.ascent, 0);
    EXPECT_GT(h10.descent, 0);
    // Equality is allowed, since two sizes this close may share a line height.
    EXPECT_LE(h10.ascent + h10.descent, h12.ascent + h12.descent);
    EXPECT_LE(h12.ascent + h12.descent, 16);
    // The tests below that build a BFont without a size rely on this default.
    EXPECT_EQ(BFont().Size(), 12);
    EXPECT_FALSE(be_plain_font->IsBold());
    EXPECT_TRUE(be_bold_font->IsBold());
}

TEST(Text, MalformedUtf8IsDrawnAsReplacementMarks) {
    BFont font;
    // Some entries end early, with the terminating zero where a continuation byte is due; a
    // decoder that skipped it would read past the string.
    const char* bad[] = {"\xff",    "\xc3", "\xe2\x82", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                         "\xc0\xaf"};
    float mark = font.StringWidth("\xef\xbf\xbd");
    ASSERT_GT(mark, 0);
    for (const char* text : bad) {
        // Only a positive width is asked for, so the number of marks drawn for one bad sequence is
        // left open.
        EXPECT_GT(font.StringWidth(text), 0) << "bytes of " << std::string(text).size();
        Canvas canvas(60, 20);
        Painter p(canvas.Buffer());
        p.DrawString(text, BPoint(2, 15), font);
        EXPECT_GT(canvas.CountNot(Canvas::kWhite), 0);
    }
    EXPECT_EQ(font.StringWidth("\xc3\xa9"), font.StringWidth("\xc3\xa9"));
    // Two bytes each taken as malformed would measure two marks.
    EXPECT_NE(font.StringWidth("\xc3\xa9"), 2 * mark); // a valid é is one glyph
}

TEST(Text, ClippedAndInEveryColourSpace) {
    BFont font;
    Canvas canvas(40, 20);
    Painter p(canvas.Buffer());
    p.ClipToRect(BRect(10, 0, 19, 19));
    // The text starts 8 pixels left of the bitmap, so glyphs at negative columns must be cut as
    // well as those outside columns 10 to 19.
    p.DrawString("MMMMMMMM", BPoint(-8, 15), font);
    int32 inside = 0;
    for (int32 y = 0; y < 20; y++)
        for (int32 x = 0; x < 40; x++) {
            bool drawn = canvas.At(x, y) != Canvas::kWhite;
            if (x >= 10 && x <= 19)
                inside += drawn;
            else
                EXPECT_FALSE(drawn) << x << ", " << y;
        }
    // The clip holds 10 by 20 pixels, so this asks for ink on more than a tenth of them.
    EXPECT_GT(inside, 20);

    Canvas cmap(40, 20, B_CMAP8);
    Painter q(cmap.Buffer());
    q.SetHighColor(make_color(0, 0, 255));
    q.DrawString("Hi", BPoint(2, 15), font);
    int32 blue = 0;
    for (int32 y = 0; y < 20; y++)
        for (int32 x = 0; x < 40; x++)
            blue += cmap.IndexAt(x, y) == 32 + 5;
    // Pure blue is expected as index 37. Blended edge pixels may get other indices, so one match
    // is enough.
    EXPECT_GT(blue, 0);
}

} // namespace

TEST(Text, TruncatedToAWidthEndsInAnEllipsis) {
    BFont f = font_of(12, false);
    // Three bytes long in UTF-8, hence the 3 cut from either end in the checks below.
    const std::string ellipsis = "\xE2\x80\xA6";
    const char* text = "Decoding audio data...";
    const float full = f.StringWidth(text);
    // The limit is inclusive: a width equal to the text's own keeps it whole, and one pixel less
    // must shorten it.
    struct Case {
        uint32 mode;
        float width;
        bool keptWhole;
    } cases[] = {
        {B_TRUNCATE_END, full, true},      {B_TRUNCATE_END, full - 1, false},
        {B_TRUNCATE_END, full / 2, false}, {B_TRUNCATE_BEGINNING, full / 2, false},
        {B_TRUNCATE_END, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        BString s(text);
        f.TruncateString(&s, c.mode, c.width);
        std::string got = s.String();
        if (c.keptWhole) {
            EXPECT_EQ(got, text);
            continue;
        }
        // As much of the text as fits beside the ellipsis, on the side asked for; a width
        // narrower than the ellipsis leaves the ellipsis alone.
        EXPECT_TRUE(f.StringWidth(got.c_str()) <= c.width || got == ellipsis) << got;
        if (c.mode == B_TRUNCATE_END) {
            // A shorter result would make size() - 3 wrap around and substr throw.
            ASSERT_GE(got.size(), ellipsis.size());
            EXPECT_EQ(got.substr(got.size() - 3), ellipsis);
            // rfind from position 0 is a test for a prefix. When only the ellipsis is left the
            // prefix is empty and passes.
            EXPECT_EQ(std::string(text).rfind(got.substr(0, got.size() - 3), 0), 0u);
        } else {
            EXPECT_EQ(got.substr(0, 3), ellipsis);
            std::string rest = got.substr(3);
            // What follows the ellipsis must be the tail of the text, so it is compared with as
            // many of the text's last bytes.
            EXPECT_EQ(std::string(text).substr(strlen(text) - rest.size()), rest);
        }
    }
    // A character of several bytes goes whole.
    BString accents("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    // The width is exactly that of two accented letters and the ellipsis, so the other four
    // letters must go, each with both its bytes.
    f.TruncateString(&accents, B_TRUNCATE_END, f.StringWidth("\xC3\xA9\xC3\xA9\xE2\x80\xA6"));
    EXPECT_STREQ(accents.String(), "\xC3\xA9\xC3\xA9\xE2\x80\xA6");
}
