// A painter with a scale: every primitive drawn at scale s is the unit-scale drawing enlarged
// by whole pixels, clips and origins included; a fine painter puts points on the buffer pixel
// of their coordinate times s and draws lines one buffer pixel wide; text is rendered at the
// scaled size rather than enlarged.
#include <gtest/gtest.h>

#include <functional>

#include "canvas.h"
#include "interface/Font.h"
#include "interface/Painter.h"

using BPrivate::Painter;

namespace {

constexpr rgb_color kWhite = Canvas::kWhite, kBlack = Canvas::kBlack;

// The unit-scale picture enlarged by whole pixels.
Canvas enlarged(const Canvas& unit, int32 s) {
    Canvas big(unit.buffer.width * s, unit.buffer.height * s, unit.buffer.space);
    for (int32 y = 0; y < big.buffer.height; y++)
        for (int32 x = 0; x < big.buffer.width; x++)
            big.Set(x, y, unit.At(x / s, y / s));
    return big;
}

TEST(PainterScale, EveryPrimitiveIsTheUnitDrawingEnlarged) {
    pattern stripes = {{0xf0, 0x0f, 0xf0, 0x0f, 0xcc, 0x33, 0xcc, 0x33}};
    Canvas picture(3, 2, B_CMAP8);
    for (int32 i = 0; i < 6; i++)
        picture.buffer.bits[(i / 3) * picture.buffer.bytesPerRow + i % 3] = uint8(40 + 7 * i);
    const struct {
        const char* name;
        std::function<void(Painter&)> draw;
    } cases[] = {
        {"fill", [](Painter& p) { p.FillRect(BRect(1.4f, 2, 6.6f, 4)); }},
        {"pattern", [&](Painter& p) { p.FillRect(BRect(0, 0, 12, 9), stripes); }},
        {"stroke rect", [](Painter& p) { p.StrokeRect(BRect(1, 1, 9, 6)); }},
        {"thin rect", [](Painter& p) { p.StrokeRect(BRect(2, 3, 2, 7)); }},
        {"line", [](Painter& p) { p.StrokeLine(BPoint(0, 9), BPoint(11, 2)); }},
        {"steep line", [](Painter& p) { p.StrokeLine(BPoint(3, 0), BPoint(5, 9)); }},
        {"row", [](Painter& p) { p.StrokeLine(BPoint(12, 5), BPoint(-3, 5)); }},
        {"ellipse", [](Painter& p) { p.StrokeEllipse(BRect(1, 1, 10, 8)); }},
        {"disc", [](Painter& p) { p.FillEllipse(BRect(2, 0, 8, 9)); }},
        {"triangle", [](Painter& p) { p.FillTriangle(BPoint(1, 1), BPoint(11, 4), BPoint(4, 9)); }},
        {"picture", [&](Painter& p) { p.DrawBitmap(picture.Buffer(), BPoint(5, 6)); }},
        {"clipped and moved",
         [](Painter& p) {
             p.SetOrigin(BPoint(2, 1));
             p.ClipToRect(BRect(0, 0, 5, 4));
             p.FillEllipse(BRect(-2, -2, 9, 9));
             p.StrokeLine(BPoint(0, 8), BPoint(8, 0));
         }},
        {"clip rects",
         [](Painter& p) {
             p.SetClipRects({BRect(0, 0, 3, 9), BRect(8, 2, 12, 4)});
             p.FillRect(BRect(0, 0, 12, 9), B_MIXED_COLORS);
         }},
    };
    for (int32 s : {2, 3}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << " at scale " << s);
            Canvas unit(13, 10), big(13 * s, 10 * s);
            Painter one(unit.Buffer()), scaled(big.Buffer(), s);
            for (Painter* p : {&one, &scaled}) {
                p->SetHighColor(kBlack);
                p->SetLowColor(make_color(200, 30, 30));
                c.draw(*p);
            }
            EXPECT_TRUE(SamePixels(big, enlarged(unit, s)));
        }
    }
}

// Clip bounds and origins stay in the painter's units.
TEST(PainterScale, ClipBoundsAndOriginInUnits) {
    Canvas big(26, 20);
    Painter p(big.Buffer(), 2);
    p.SetOrigin(BPoint(3, 2));
    EXPECT_EQ(p.Origin(), BPoint(3, 2));
    p.ClipToRect(BRect(1, 1, 4, 3));
    EXPECT_EQ(p.ClipBounds(), BRect(1, 1, 4, 3));
}

// Fine: a line lies on the buffer pixels of its coordinates times the scale, one pixel wide;
// a rectangle covers the same area as the enlarged one.
TEST(PainterScale, FineLinesAreOneBufferPixelWide) {
    Canvas big(20, 20);
    Painter p(big.Buffer(), 2, true);
    p.SetHighColor(kBlack);
    p.StrokeLine(BPoint(0.5f, 2), BPoint(9.5f, 2));
    for (int32 x = 0; x < 20; x++)
        for (int32 y = 0; y < 20; y++)
            EXPECT_EQ(big.At(x, y) == kBlack, y == 4 && x >= 1 && x <= 19) << x << "," << y;
    Canvas rect(20, 20), unitRect(10, 10);
    Painter fine(rect.Buffer(), 2, true), unit(unitRect.Buffer());
    fine.SetHighColor(kBlack), unit.SetHighColor(kBlack);
    fine.FillRect(BRect(2, 3, 6, 7)), unit.FillRect(BRect(2, 3, 6, 7));
    EXPECT_TRUE(SamePixels(rect, enlarged(unitRect, 2)));
    Canvas outline(20, 20);
    Painter o(outline.Buffer(), 2, true);
    o.SetHighColor(kBlack);
    o.StrokeRect(BRect(1, 1, 8, 8));
    EXPECT_EQ(outline.CountNot(kWhite), 4 * 15); // the outline of 16 × 16 buffer pixels
}

// Text is rendered at the scaled size: about twice as tall at scale 2, and not the unit
// rendering enlarged (whose every pixel would come in 2 × 2 blocks).
TEST(PainterScale, TextIsRenderedAtTheScaledSize) {
    BFont font(be_plain_font);
    font.SetSize(12);
    Canvas unit(80, 24), big(160, 48);
    Painter one(unit.Buffer()), two(big.Buffer(), 2);
    one.SetHighColor(kBlack), two.SetHighColor(kBlack);
    one.DrawString("Tjg", BPoint(2, 17), font);
    two.DrawString("Tjg", BPoint(2, 17), font);
    auto rows = [](const Canvas& c) {
        int32 top = c.buffer.height, bottom = -1;
        for (int32 y = 0; y < c.buffer.height; y++)
            for (int32 x = 0; x < c.buffer.width; x++)
                if (c.At(x, y).red < 128) top = std::min(top, y), bottom = std::max(bottom, y);
        return bottom - top + 1;
    };
    EXPECT_NEAR(rows(big), 2 * rows(unit), 2);
    EXPECT_FALSE(SamePixels(big, enlarged(unit, 2)));
}

} // namespace
