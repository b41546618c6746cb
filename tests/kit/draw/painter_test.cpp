// Drawing rules of the painter on tiny buffers: inclusive rectangles, one rounding rule,
// Bresenham lines with both end points, exact clipping, colour-space conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "canvas.h"
#include "interface/Painter.h"

using BPrivate::Painter;
using BPrivate::PixelBuffer;

namespace {

constexpr rgb_color kWhite = Canvas::kWhite, kBlack = Canvas::kBlack;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The expected picture: black where inside(x, y), white elsewhere.
template <class Inside> Canvas rule(int32 w, int32 h, Inside inside) {
    Canvas c(w, h);
    for (int32 y = 0; y < h; y++)
        for (int32 x = 0; x < w; x++)
            if (inside(x, y)) c.Set(x, y, kBlack);
    return c;
}

// The pixel bounds are inclusive, as in BRect, so a single pixel has l == r. The values 1, 0, 0, 0
// make the test x >= l && x <= r false for every x.
struct RectCase {
    BRect rect;
    int32 l, t, r, b; // expected pixels; l > r for none
};

// Halves round up, in double, so the float just under a half is not carried over it; the far
// ends stop at int32's range.
TEST(PixelGrid, ACoordinateIsThePixelOfItsFloorHalfUp) {
    const float kInf = std::numeric_limits<float>::infinity();
    // -2.5 gives floor(-2.0) = -2, so halves go up rather than away from zero. 2147483520 is the
    // largest float below 2^31 and passes unchanged, while 2^31 itself no longer fits and is
    // clamped. NaN becomes 0, a valid pixel, so drawing code that must refuse NaN has to test for
    // it before converting.
    const struct {
        float c;
        int32 pixel;
    } cases[] = {
        {0, 0},
        {0.49999997f, 0},
        {0.5f, 1},
        {-0.5f, 0},
        {-0.50000006f, -1},
        {2.5f, 3},
        {-2.5f, -2},
        {8388607.5f, 8388608},
        {-8388607.5f, -8388607},
        {2147483520.0f, 2147483520},
        {2147483648.0f, INT32_MAX},
        {-2147483648.0f, INT32_MIN},
        {-2147483904.0f, INT32_MIN},
        {kInf, INT32_MAX},
        {-kInf, INT32_MIN},
        {kNaN, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BPrivate::pixel_of(c.c), c.pixel) << c.c;
}

TEST(PainterRect, FillCoversItsEdgePixelsWithOneRoundingRule) {
    // In the third case the top, -0.51, rounds to row -1 and is cut to 0, while the bottom, 0.5,
    // rounds to 1. An inverted rectangle, a NaN edge and one wholly past the buffer draw nothing.
    const RectCase cases[] = {
        {BRect(2, 3, 5, 6), 2, 3, 5, 6},
        {BRect(1.5f, 0.49f, 3.49f, 2.5f), 2, 0, 3, 3}, // c stands for floor(c + 0.5)
        {BRect(-0.5f, -0.51f, 0.4f, 0.5f), 0, 0, 0, 1},
        {BRect(-5, -5, 1, 1), 0, 0, 1, 1},
        {BRect(-1e9f, 4, 1e9f, 4), 0, 4, 11, 4},
        {BRect(5, 5, 4, 4), 1, 0, 0, 0},
        {BRect(kNaN, 0, 3, 3), 1, 0, 0, 0},
        {BRect(1e30f, 0, 2e30f, 5), 1, 0, 0, 0},
        {BRect(-3e38f, -3e38f, 3e38f, 3e38f), 0, 0, 11, 7},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rect " << c.rect.left << ", " << c.rect.top << ", "
                                          << c.rect.right << ", " << c.rect.bottom);
        // The last column is 11 and the last row 7, which is where the oversized rectangles end.
        Canvas canvas(12, 8);
        Painter p(canvas.Buffer());
        p.FillRect(c.rect);
        EXPECT_TRUE(SamePixels(canvas, rule(12, 8, [&](int32 x, int32 y) {
                                   return x >= c.l && x <= c.r && y >= c.t && y <= c.b;
                               })));
    }
}

TEST(PainterRect, StrokeDrawsEachEdgePixelOnce) {
    Canvas canvas(10, 8);
    Painter p(canvas.Buffer());
    p.StrokeRect(BRect(1, 1, 6, 4));
    EXPECT_TRUE(SamePixels(canvas, rule(10, 8, [](int32 x, int32 y) {
                               bool inside = x >= 1 && x <= 6 && y >= 1 && y <= 4;
                               return inside && (x == 1 || x == 6 || y == 1 || y == 4);
                           })));

    // Blended, a corner drawn twice would come out darker than the rest of the edge.
    Canvas blended(10, 8);
    // Black at alpha 128 turns white into 127 in one pass; a second pass over the same pixel would
    // leave about 63. The three outlines below do not touch each other, so a darker pixel can only
    // come from one StrokeRect call blending it twice.
    Painter q(blended.Buffer());
    q.SetDrawingMode(B_OP_ALPHA);
    q.SetHighColor({0, 0, 0, 128});
    q.StrokeRect(BRect(2, 2, 5, 5));
    // Here the left and right edges are the same column, so drawing both would blend it twice; the
    // row below does the same for top and bottom.
    q.StrokeRect(BRect(7, 1, 7, 6)); // one column
    q.StrokeRect(BRect(0, 7, 9, 7)); // one row
    // The reference is a corner, where two edges meet, and it is pinned to 127 so that a corner
    // blended twice cannot become the standard for the rest.
    rgb_color edge = blended.At(2, 2);
    EXPECT_EQ(edge.red, 127);
    for (int32 y = 0; y < 8; y++)
        for (int32 x = 0; x < 10; x++) {
            bool onRect =
                (x >= 2 && x <= 5 && y >= 2 && y <= 5) && (x == 2 || x == 5 || y == 2 || y == 5);
            bool on = onRect || (x == 7 && y >= 1 && y <= 6) || y == 7;
            EXPECT_EQ(blended.At(x, y).red, on ? edge.red : 255) << x << ", " << y;
        }
}

struct LineCase {
    BPoint a, b;
};

// Every black pixel lies within half a pixel of the ideal line along its minor axis, there
// is exactly one per step of the major axis, and both end points are set.
void expect_bresenham(const Canvas& canvas, BPoint a, BPoint b) {
    // The ends go through the same rounding as the painter's, so fractional coordinates are judged
    // by the pixels they fall on.
    int32 ax = BPrivate::pixel_of(a.x), ay = BPrivate::pixel_of(a.y);
    int32 bx = BPrivate::pixel_of(b.x), by = BPrivate::pixel_of(b.y);
    EXPECT_EQ(canvas.At(ax, ay), kBlack) << "start point";
    EXPECT_EQ(canvas.At(bx, by), kBlack) << "end point";
    int32 dx = std::abs(bx - ax), dy = std::abs(by - ay);
    // From (1, 2) to (13, 7) the distances are 12 and 5, which makes 13 pixels.
    EXPECT_EQ(canvas.CountNot(kWhite), std::max(dx, dy) + 1);
    for (int32 y = 0; y < canvas.buffer.height; y++)
        for (int32 x = 0; x < canvas.buffer.width; x++) {
            if (canvas.At(x, y) != kBlack) continue;
            // The distance is taken along y for shallow lines and along x for steep ones. The
            // inner test on dx covers a line that is a single point, where both distances are 0
            // and the division would fail; in the steep branch by - ay cannot be 0.
            double off = dx >= dy
                             ? (dx ? std::fabs(ay + double(by - ay) * (x - ax) / (bx - ax) - y) : 0)
                             : std::fabs(ax + double(bx - ax) * (y - ay) / (by - ay) - x);
            // Exactly 0.5 is allowed, so either pixel passes on a tie: from (0, 0) to (4, 2) the
            // ideal y at x = 1 is 0.5.
            EXPECT_LE(off, 0.5) << "pixel " << x << ", " << y;
        }
}

TEST(PainterLine, HasBothEndPointsAndOnePixelPerStep) {
    // The set covers flat, upright, diagonal, shallow and steep lines, one line in both
    // directions, a single point, and fractional ends: (1.4, 2.6) to (9.5, 4.49) runs from pixel
    // (1, 3) to (10, 4).
    const LineCase cases[] = {
        {{0, 0}, {15, 0}},  {{3, 12}, {3, 1}},
        {{0, 0}, {15, 15}}, {{15, 0}, {0, 15}},
        {{1, 2}, {13, 7}},  {{13, 7}, {1, 2}},
        {{2, 14}, {6, 1}},  {{0, 0}, {4, 2}},
        {{7, 7}, {7, 7}},   {{1.4f, 2.6f}, {9.5f, 4.49f}},
        {{14, 3}, {0, 8}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "line " << c.a.x << ", " << c.a.y << " to " << c.b.x << ", " << c.b.y);
        Canvas canvas(16, 16);
        Painter p(canvas.Buffer());
        p.StrokeLine(c.a, c.b);
        expect_bresenham(canvas, c.a, c.b);
    }
}

TEST(PainterLine, ClippedLinesAreExactlyTheVisiblePartOfUnclippedOnes) {
    // The same lines drawn into a big buffer (where they fit whole) and into a small one at
    // the big one's offset (where they are clipped) must agree pixel for pixel.
    constexpr int32 kOff = 100;
    // The fixed seed repeats the same lines on each run, so a failing round number can be looked
    // up again.
    std::mt19937 random(7);
    // Moved by kOff, these coordinates fall between 5 and 235, inside the 240-pixel buffer. The
    // reference line is therefore never clipped; widening the range means enlarging that buffer
    // too.
    std::uniform_int_distribution<int32> coord(-95, 135);
    for (int32 round = 0; round < 400; round++) {
        BPoint a(float(coord(random)), float(coord(random))),
            b(float(coord(random)), float(coord(random)));
        Canvas big(240, 240), small(40, 30), clipped(40, 30);
        // One painter is limited by its buffer alone, the other by an explicit clip inside the
        // buffer. Moving an end point to the border and drawing a new line from there would change
        // the rounding and fail in both.
        Painter pb(big.Buffer()), ps(small.Buffer()), pc(clipped.Buffer());
        pb.SetOrigin(BPoint(kOff, kOff));
        pb.StrokeLine(a, b);
        ps.StrokeLine(a, b);
        pc.ClipToRect(BRect(5, 4, 30, 22));
        pc.StrokeLine(a, b);
        for (int32 y = 0; y < 30; y++)
            for (int32 x = 0; x < 40; x++) {
                rgb_color want = big.At(x + kOff, y + kOff);
                // ASSERT leaves the test at the first wrong pixel; EXPECT could report up to 1200
                // pixels in each of 400 rounds.
                ASSERT_EQ(small.At(x, y), want) << "round " << round << " at " << x << ", " << y;
                bool inClip = x >= 5 && x <= 30 && y >= 4 && y <= 22;
                ASSERT_EQ(clipped.At(x, y), inClip ? want : kWhite)
                    << "round " << round << " at " << x << ", " << y;
            }
    }
}

TEST(PainterLine, HugeCoordinatesDrawOnlyTheVisiblePart) {
    Canvas canvas(20, 20);
    Painter p(canvas.Buffer());
    // Only 20 of about a billion steps are visible, so the painter has to skip ahead rather than
    // walk the line.
    p.StrokeLine(BPoint(0, 0), BPoint(1e9f, 1e9f));
    EXPECT_TRUE(SamePixels(canvas, rule(20, 20, [](int32 x, int32 y) { return x == y; })));

    Canvas row(20, 20);
    Painter r(row.Buffer());
    // Under pixel_of these ends become INT32_MIN and INT32_MAX, whose distance overflows int32, so
    // the line arithmetic needs a wider type.
    r.StrokeLine(BPoint(-3e38f, 5), BPoint(3e38f, 5));
    r.StrokeLine(BPoint(7, -1e20f), BPoint(7, 1e20f));
    EXPECT_TRUE(SamePixels(row, rule(20, 20, [](int32 x, int32 y) { return y == 5 || x == 7; })));

    // A shallow line that enters the buffer far from its start keeps its slope exactly.
    Canvas shallow(20, 20);
    Painter s(shallow.Buffer());
    // The slope is 1/2, and x = 3 lies 2000000003 steps from the start, or 1000000001.5 rows down.
    // That is y = 1.5, drawn in row 2. Float arithmetic would lose the half at this size.
    s.StrokeLine(BPoint(-2e9f, -1e9f), BPoint(2e9f, 1e9f));
    EXPECT_TRUE(SamePixels(shallow, rule(20, 20, [](int32 x, int32 y) {
                               return y ==
                                      (x + 1) / 2; // y = x / 2, ties rounded away from the start
                           })));

    Canvas nothing(20, 20);
    Painter n(nothing.Buffer());
    // pixel_of turns NaN into 0, so without a separate check this would draw the diagonal from (0,
    // 0) to (10, 10).
    n.StrokeLine(BPoint(kNaN, 0), BPoint(10, 10));
    n.StrokeLine(BPoint(-1e9f, 25), BPoint(1e9f, 1e9f)); // passes below the buffer
    EXPECT_EQ(nothing.CountNot(kWhite), 0);
}

TEST(PainterState, OriginAndClipAreSavedAndRestored) {
    Canvas canvas(16, 12);
    Painter p(canvas.Buffer());
    p.PushState();
    // Origins add up: (6, 4) and then (2, 1) give (8, 5).
    p.SetOrigin(BPoint(6, 4));
    p.SetOrigin(BPoint(2, 1)); // moves further
    EXPECT_EQ(p.Origin(), BPoint(8, 5));
    // The clip is given and reported relative to the current origin: 0 to 3 here means buffer
    // columns 8 to 11 and rows 5 to 8, the red square expected below.
    p.ClipToRect(BRect(0, 0, 3, 3));
    EXPECT_EQ(p.ClipBounds(), BRect(0, 0, 3, 3));
    p.SetHighColor({255, 0, 0, 255});
    p.FillRect(BRect(-10, -10, 100, 100));
    p.PopState();
    EXPECT_EQ(p.Origin(), B_ORIGIN);
    EXPECT_EQ(p.HighColor(), kBlack);
    // With the pushed clip gone, the bounds are the whole 16 by 12 buffer again.
    EXPECT_EQ(p.ClipBounds(), BRect(0, 0, 15, 11));
    // One more pixel, drawn after PopState, shows that drawing itself uses the restored origin,
    // clip and colour, not just the getters.
    p.FillRect(BRect(0, 0, 0, 0));
    Canvas expected(16, 12);
    for (int32 y = 5; y <= 8; y++)
        for (int32 x = 8; x <= 11; x++)
            expected.Set(x, y, {255, 0, 0, 255});
    expected.Set(0, 0, kBlack);
    EXPECT_TRUE(SamePixels(canvas, expected));
}

TEST(PainterState, ClipRectsAreCutToTheBufferAndBlendEachPixelOnce) {
    Canvas canvas(10, 10);
    Painter p(canvas.Buffer());
    // The rectangles overlap on purpose: pixel (3, 3) lies in three of them. Filling once per
    // rectangle would blend it three times, so the clip has to act as a union of separate areas.
    p.SetClipRects({BRect(-5, -5, 4, 4), BRect(2, 2, 7, 7), BRect(3, 3, 20, 3), BRect(8, 8, 9, 9)});
    p.SetDrawingMode(B_OP_ALPHA);
    p.SetHighColor({0, 0, 0, 128});
    p.FillRect(BRect(0, 0, 9, 9));
    for (int32 y = 0; y < 10; y++)
        for (int32 x = 0; x < 10; x++) {
            bool in = (x <= 4 && y <= 4) || (x >= 2 && x <= 7 && y >= 2 && y <= 7) ||
                      (y == 3 && x >= 3) || (x >= 8 && y >= 8);
            EXPECT_EQ(canvas.At(x, y).red, in ? 127 : 255) << x << ", " << y;
        }
    // The bounds enclose all the rectangles after they are cut to the buffer, gaps included.
    EXPECT_EQ(p.ClipBounds(), BRect(0, 0, 9, 9));
    // A clip list that misses the buffer leaves nothing to draw in; it must not be taken for
    // having no clip.
    p.SetClipRects({BRect(20, 20, 30, 30)});
    EXPECT_FALSE(p.ClipBounds().IsValid());
}

TEST(PainterPattern, MixedColoursAlternateAndOverKeepsTheLowPixels) {
    // The backgrounds are white and blue and the low colour is red, so a skipped pixel can be told
    // from one painted in the low colour.
    Canvas copy(8, 4), over(8, 4, B_RGB32, {0, 0, 255, 255});
    for (Canvas* c : {&copy, &over}) {
        Painter p(c->Buffer());
        p.SetLowColor({255, 0, 0, 255});
        if (c == &over) p.SetDrawingMode(B_OP_OVER);
        p.FillRect(BRect(0, 0, 7, 3), B_MIXED_COLORS);
    }
    for (int32 y = 0; y < 4; y++)
        for (int32 x = 0; x < 8; x++) {
            // The pattern starts with the high colour at (0, 0) and alternates along both axes.
            bool high = (x + y) % 2 == 0;
            EXPECT_EQ(copy.At(x, y), high ? kBlack : make_color(255, 0, 0)) << x << ", " << y;
            EXPECT_EQ(over.At(x, y), high ? kBlack : make_color(0, 0, 255)) << x << ", " << y;
        }
}

TEST(PainterCmap8, StoresTheNearestIndex) {
    Canvas canvas(8, 8, B_CMAP8);
    Painter p(canvas.Buffer());
    p.SetHighColor({192, 192, 192, 255});
    p.FillRect(BRect(0, 0, 7, 1));
    p.StrokeLine(BPoint(0, 2), BPoint(7, 2), make_color(240, 240, 240));
    p.StrokeLine(BPoint(0, 3), BPoint(7, 5), make_color(250, 250, 250));
    p.SetHighColor({0, 102, 204, 255});
    p.StrokeRect(BRect(0, 6, 7, 7));
    // Greys sit 8 apart by index: 192 / 8 = 24, and 240 / 8 = 30 on the next line.
    EXPECT_EQ(canvas.IndexAt(3, 1), 24);
    EXPECT_EQ(canvas.IndexAt(7, 2), 30);
    EXPECT_EQ(canvas.IndexAt(0, 3), 31); // the grey 248 is nearer than the cube's white
    EXPECT_EQ(canvas.IndexAt(7, 5), 31);
    // The colour cube starts at 32 in steps of 51, with weights 36, 6 and 1 for red, green and
    // blue. (0, 102, 204) is steps 0, 2 and 4, so the index is 32 + 0 + 12 + 4 = 48.
    EXPECT_EQ(canvas.IndexAt(4, 7), 32 + 0 * 36 + 2 * 6 + 4);
}

TEST(PainterTarget, UnusableBuffersAreNeverWritten) {
    // The 64 bytes are just what a valid 4 by 4 B_RGB32 buffer needs. The fill value lets the loop
    // at the end notice a single changed byte.
    std::vector<uint8> bytes(64, 0xab);
    const PixelBuffer bad[] = {
        {nullptr, 4, 4, 16, B_RGB32},
        {bytes.data(), 4, 4, 8, B_RGB32},      // rows shorter than their pixels
        {bytes.data() + 1, 3, 3, 12, B_RGB32}, // misaligned
        {bytes.data(), 4, 4, 16, B_RGB24},     // a space we do not draw in
        {bytes.data(), 0, 4, 16, B_CMAP8},
    };
    for (const PixelBuffer& b : bad) {
        Painter p(b);
        p.FillRect(BRect(0, 0, 100, 100));
        p.StrokeLine(BPoint(0, 0), BPoint(3, 3));
        // The same buffer serves as source and target, so unusable sources are tried as well.
        p.DrawBitmap(b, BPoint(0, 0));
        // An unusable buffer shows up as an invalid clip, the same state as a clip that misses the
        // target.
        EXPECT_FALSE(p.ClipBounds().IsValid());
    }
    for (uint8 v : bytes)
        ASSERT_EQ(v, 0xab);
}

// ---- bitmaps ----

Canvas icon() { // 4 × 3 indices: 0, 24, 31, 255 along the row, +36 per row
    Canvas c(4, 3, B_CMAP8);
    const uint8 row[4] = {0, 24, 31, 255};
    // The highest index outside the last column is 31 + 72 = 103, so 255, the transparent index,
    // occurs only at x = 3.
    for (int32 y = 0; y < 3; y++)
        for (int32 x = 0; x < 4; x++)
            c.bits[y * c.buffer.bytesPerRow + x] = x == 3 ? 255 : uint8(row[x] + 36 * y);
    return c;
}

TEST(PainterBitmap, CopiesAtAPointConvertingColourSpaces) {
    Canvas src = icon();
    // The points cover a copy that fits, one cut at the top left, one cut at the bottom right,
    // where only 2 by 1 pixels remain, and a fractional point that rounds to (2, 0).
    for (BPoint where : {BPoint(2, 1), BPoint(-2, -1), BPoint(8, 6), BPoint(1.5f, 0.4f)}) {
        SCOPED_TRACE(::testing::Message() << "at " << where.x << ", " << where.y);
        Canvas canvas(10, 7);
        Painter p(canvas.Buffer());
        p.DrawBitmap(src.buffer, where);
        Canvas expected(10, 7);
        int32 ox = BPrivate::pixel_of(where.x), oy = BPrivate::pixel_of(where.y);
        // The last column is expected too: in the default mode index 255 is copied as a colour and
        // not skipped.
        for (int32 y = 0; y < 3; y++)
            for (int32 x = 0; x < 4; x++)
                if (expected.InBounds(x + ox, y + oy)) expected.Set(x + ox, y + oy, src.At(x, y));
        EXPECT_TRUE(SamePixels(canvas, expected));
    }
}

TEST(PainterBitmap, OverSkipsTransparentPixels) {
    Canvas src = icon();
    Canvas canvas(4, 3, B_RGB32, {1, 2, 3, 255});
    Painter p(canvas.Buffer());
    p.SetDrawingMode(B_OP_OVER);
    p.DrawBitmap(src.buffer, B_ORIGIN);
    // Index 255 in the source leaves the background as it was.
    EXPECT_EQ(canvas.At(3, 1), rgb_color({1, 2, 3, 255}));
    EXPECT_EQ(canvas.At(1, 0), rgb_color({192, 192, 192, 255}));

    // In a B_RGB32 source alpha 0 marks the transparent pixel. Both pixels have the same colour,
    // so only alpha can tell them apart.
    Canvas rgb(2, 1);
    rgb.Set(0, 0, {9, 9, 9, 0});
    rgb.Set(1, 0, {9, 9, 9, 255});
    Canvas target(2, 1, B_CMAP8, kBlack);
    Painter q(target.Buffer());
    q.SetDrawingMode(B_OP_OVER);
    q.DrawBitmap(rgb.buffer, B_ORIGIN);
    EXPECT_EQ(target.IndexAt(0, 0), 0);
    EXPECT_EQ(target.IndexAt(1, 0), 1); // (9, 9, 9) is nearest to the grey 8
}

TEST(PainterBitmap, RgbIntoCmap8TakesTheNearestIndex) {
    Canvas src(3, 1);
    src.Set(0, 0, {190, 193, 191, 255});
    src.Set(1, 0, {255, 140, 0, 255});
    src.Set(2, 0, {0, 100, 210, 255});
    Canvas canvas(3, 1, B_CMAP8);
    Painter p(canvas.Buffer());
    p.DrawBitmap(src.buffer, B_ORIGIN);
    EXPECT_EQ(canvas.IndexAt(0, 0), 24);
    EXPECT_EQ(canvas.IndexAt(1, 0), BPrivate::index_for_color({255, 140, 0, 255}));
    // The palette holds this orange exactly; the colour cube alone would offer (255, 153, 0) as
    // its nearest.
    EXPECT_EQ(BPrivate::color_for_index(canvas.IndexAt(1, 0)), rgb_color({255, 140, 0, 255}));
    EXPECT_EQ(canvas.IndexAt(2, 0), 32 + 2 * 6 + 4);
}

TEST(PainterBitmap, ScaledCopiesPickNearestSourcePixels) {
    Canvas src(4, 4);
    // Each source pixel has its own red and green pair, so a wrong pick shows which column or row
    // was taken.
    for (int32 y = 0; y < 4; y++)
        for (int32 x = 0; x < 4; x++)
            src.Set(x, y, {uint8(x * 60), uint8(y * 60), 0, 255});

    Canvas up(8, 8);
    Painter pu(up.Buffer());
    pu.DrawBitmap(src.buffer, BRect(0, 0, 1, 1), BRect(0, 0, 7, 7)); // 2 × 2 → 8 × 8
    Canvas upWant(8, 8);
    // Two source pixels cover eight, four each: destination 3 still shows source 0, and
    // destination 4 shows source 1.
    for (int32 y = 0; y < 8; y++)
        for (int32 x = 0; x < 8; x++)
            upWant.Set(x, y, src.At(x / 4, y / 4));
    EXPECT_TRUE(SamePixels(up, upWant));

    Canvas down(2, 2);
    Painter pd(down.Buffer());
    pd.DrawBitmap(src.buffer, BRect(0, 0, 3, 3), BRect(0, 0, 1, 1));
    Canvas downWant(2, 2);
    // Halving samples at the destination pixel's centre: (0 + 0.5) * 2 = 1 and (1 + 0.5) * 2 = 3,
    // so columns and rows 1 and 3 are taken, not 0 and 2.
    for (int32 y = 0; y < 2; y++)
        for (int32 x = 0; x < 2; x++)
            downWant.Set(x, y, src.At(2 * x + 1, 2 * y + 1));
    EXPECT_TRUE(SamePixels(down, downWant));
}

TEST(PainterBitmap, SourceRectBeyondTheSourceLeavesThoseDestinationPixels) {
    Canvas src = icon();
    Canvas canvas(8, 6);
    Painter p(canvas.Buffer());
    // The view is larger than its bitmap: only the bitmap's part is copied.
    p.DrawBitmap(src.buffer, BRect(-1, 0, 5, 4), BRect(1, 1, 7, 5));
    Canvas expected(8, 6);
    // Both rectangles are 7 by 5, so nothing is scaled. Source column -1 falls on destination 1,
    // which puts column 0 at x = 2. Destination columns 1, 6 and 7 have no source pixel and stay
    // white.
    for (int32 y = 0; y < 3; y++)
        for (int32 x = 0; x < 4; x++)
            expected.Set(x + 2, y + 1, src.At(x, y));
    EXPECT_TRUE(SamePixels(canvas, expected));

    Canvas none(8, 6);
    Painter n(none.Buffer());
    // The source rectangle misses the bitmap here, and the next call has a NaN edge; neither may
    // draw.
    n.DrawBitmap(src.buffer, BRect(10, 10, 12, 12), BRect(0, 0, 2, 2));
    n.DrawBitmap(src.buffer, BRect(0, 0, kNaN, 2), BRect(0, 0, 3, 2));
    EXPECT_EQ(none.CountNot(kWhite), 0);

    // Scaled a billion times, the visible part is all the first source pixel.
    n.DrawBitmap(src.buffer, BRect(0, 0, 3, 2), BRect(0, 0, 3e9f, 2e9f));
    // The canvas was still white before this call, so a count of 0 means that all 48 pixels were
    // written.
    EXPECT_EQ(none.CountNot(src.At(0, 0)), 0);
}

TEST(PainterBitmap, LargeCopyIsClippedToTheTarget) {
    Canvas big(820, 615);
    // The bytes wrap at 256, but neighbouring pixels still differ, so a copy that is off by one
    // pixel is noticed.
    for (int32 y = 0; y < 615; y++)
        for (int32 x = 0; x < 820; x++)
            big.Set(x, y, {uint8(x), uint8(y), uint8(x ^ y), 255});
    Canvas window(580, 450);
    Painter p(window.Buffer());
    // The negative origin pushes the picture's first 3 columns and 2 rows out of the window, so
    // window (x, y) shows picture (x + 3, y + 2).
    p.SetOrigin(BPoint(-3, -2));
    p.DrawBitmap(big.buffer, BRect(0, 0, 819, 614), BRect(0, 0, 819, 614));
    for (int32 y = 0; y < 450; y += 7)
        for (int32 x = 0; x < 580; x += 5)
            ASSERT_EQ(window.At(x, y), big.At(x + 3, y + 2));
}

// ---- shapes ----

TEST(PainterShapes, EllipseFitsItsRectangleSymmetrically) {
    Canvas fill(12, 9), stroke(12, 9);
    Painter pf(fill.Buffer()), ps(stroke.Buffer());
    pf.FillEllipse(BRect(1, 1, 10, 7));
    ps.StrokeEllipse(BRect(1, 1, 10, 7));
    for (int32 y = 0; y < 9; y++)
        for (int32 x = 0; x < 12; x++) {
            bool f = fill.At(x, y) == kBlack, s = stroke.At(x, y) == kBlack;
            // The rectangle spans 1 to 10 and 1 to 7, so the mirror of x is 11 - x and that of y
            // is 8 - y.
            EXPECT_EQ(f, fill.At(11 - x, y) == kBlack) << "mirror " << x << ", " << y;
            EXPECT_EQ(f, fill.At(x, 8 - y) == kBlack) << "mirror " << x << ", " << y;
            if (x < 1 || x > 10 || y < 1 || y > 7) {
                EXPECT_FALSE(f) << x << ", " << y;
            }
            if (s) {
                EXPECT_TRUE(f) << "outline outside the fill at " << x << ", " << y;
            }
        }
    // A row without an outline pixel ends the search at 12 and fails the limit of 4.
    for (int32 y = 1; y <= 7; y++) { // every row of the outline is closed on the left
        int32 first = 0;
        while (first < 12 && stroke.At(first, y) != kBlack)
            first++;
        EXPECT_LE(first, 4) << "row " << y;
    }
    // Ten columns have two middle ones, 5 and 6, while seven rows have the single middle row 4.
    EXPECT_EQ(fill.At(1, 4), kBlack); // touches all four sides
    EXPECT_EQ(fill.At(10, 4), kBlack);
    EXPECT_EQ(fill.At(5, 1), kBlack);
    EXPECT_EQ(fill.At(6, 7), kBlack);
    EXPECT_EQ(stroke.At(5, 4), kWhite); // hollow
}

TEST(PainterShapes, TriangleCoversItsOutline) {
    // The cases are a plain triangle, one with a flat base, one with two equal corners that
    // shrinks to a line, and one whose corners all lie outside the buffer.
    const BPoint tri[][3] = {{{1, 1}, {12, 4}, {5, 10}},
                             {{0, 9}, {13, 9}, {6, 0}},
                             {{2, 2}, {2, 2}, {9, 5}},
                             {{-20, -3}, {30, 5}, {4, 40}}};
    for (const auto& t : tri) {
        Canvas fill(14, 11), outline(14, 11);
        Painter pf(fill.Buffer()), po(outline.Buffer());
        pf.FillTriangle(t[0], t[1], t[2]);
        // The modulo closes the outline with the edge from the third corner back to the first.
        for (int32 i = 0; i < 3; i++)
            po.StrokeLine(t[i], t[(i + 1) % 3]);
        for (int32 y = 0; y < 11; y++) {
            // first and last span the filled part of the row. A hole between them fails below,
            // since a triangle's row is one unbroken run.
            int32 first = -1, last = -1;
            for (int32 x = 0; x < 14; x++) {
                if (outline.At(x, y) == kBlack) {
                    EXPECT_EQ(fill.At(x, y), kBlack) << x << ", " << y;
                }
                if (fill.At(x, y) != kBlack) continue;
                if (first < 0) first = x;
                last = x;
            }
            // A row without fill keeps first at -1, and the test on first stops the loop before it
            // would read column -1.
            for (int32 x = first; first >= 0 && x <= last; x++)
                EXPECT_EQ(fill.At(x, y), kBlack) << "gap in row " << y;
        }
    }
}

} // namespace
