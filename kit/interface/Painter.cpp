#include "interface/Painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "interface/Font.h"

namespace BPrivate {

namespace {

// Holds the products of two line or bitmap lengths. Saturated coordinates can lie 2^32 apart, so
// 2·n·q can reach 2^65, which no longer fits 64 bits.
typedef __int128 int128;

// Buffer pixels, inclusive; 64 bits so that an origin plus a saturated coordinate never wraps.
struct IRect {
    int64 l, t, r, b;
    bool Empty() const { return l > r || t > b; }
};

// Rectangles that do not meet give l > r or t > b, so the result is Empty() and a loop from t to b
// or l to r may simply run zero times.
IRect intersect(const IRect& a, const IRect& b) {
    return {std::max(a.l, b.l), std::max(a.t, b.t), std::min(a.r, b.r), std::min(a.b, b.b)};
}

// Meant for clip rectangles, which already hold whole numbers; the cast truncates and does not
// round. Caller coordinates go through buffer_rect instead.
IRect to_irect(const BRect& r) {
    return {int64(r.left), int64(r.top), int64(r.right), int64(r.bottom)};
}
BRect to_brect(const IRect& r) {
    return BRect(float(r.l), float(r.t), float(r.r), float(r.b));
}

// Primitives test this first because pixel_of turns NaN into 0 and infinity into the largest
// integer, which would draw a wrong shape instead of nothing.
bool finite(BPoint p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
bool finite(const BRect& r) {
    return finite(r.LeftTop()) && finite(r.RightBottom());
}

// C++ division truncates toward zero, so a negative quotient with a remainder is one too high: -7
// / 2 gives -3 and is lowered to -4. ceil_div negates twice around this, so 7 / 2 gives 4.
int64 floor_div(int128 n, int128 d) { // d > 0
    int128 q = n / d;
    if (n % d != 0 && n < 0) q--;
    return int64(q);
}
int64 ceil_div(int128 n, int128 d) {
    return -floor_div(-n, d);
}

// The gate for both targets and bitmap sources. Rows may be longer than their pixels (10 pixels of
// 4 bytes need at least 40 bytes), but a shorter or negative row length is refused because At()
// would then address the wrong memory.
bool usable(const PixelBuffer& b) {
    int32 bpp = bytes_per_pixel(b.space);
    if (!b.bits || bpp == 0 || b.width <= 0 || b.height <= 0) return false;
    if (int64(b.bytesPerRow) < int64(b.width) * bpp) return false;
    // Whole pixels are stored as 32-bit words.
    return bpp == 1 || (reinterpret_cast<uintptr_t>(b.bits) % 4 == 0 && b.bytesPerRow % 4 == 0);
}

// Bytes go in memory order blue, green, red, alpha, the same order unpack and Surface::Write use.
// Building the word with memcpy keeps that order whatever the processor's byte order.
uint32 pack(rgb_color c) {
    uint8 bytes[4] = {c.blue, c.green, c.red, c.alpha};
    uint32 v;
    std::memcpy(&v, bytes, 4);
    return v;
}

rgb_color unpack(const uint8* p) {
    return {p[2], p[1], p[0], p[3]};
}

// Moves d toward s by a/255, rounding to nearest. The 127 takes the sign of t because division
// truncates toward zero, so rising and falling blends round alike: from 100 to 200 at 128, (12800
// + 127) / 255 is 50, giving 150, and from 200 to 100 also gives 150. At a = 255 the result is
// exactly s.
uint8 blend_channel(uint8 d, uint8 s, int32 a) {
    int32 t = (int32(s) - d) * a;
    return uint8(d + (t + (t >= 0 ? 127 : -127)) / 255);
}

rgb_color blend(rgb_color d, rgb_color s, int32 a) {
    return {blend_channel(d.red, s.red, a), blend_channel(d.green, s.green, a),
            blend_channel(d.blue, s.blue, a), blend_channel(d.alpha, s.alpha, a)};
}

// A view of the target that knows its pixel format. At() checks no bounds, so callers must have
// clipped x and y first.
struct Surface {
    uint8* bits;
    int64 bpr;
    bool cmap;

    uint8* At(int64 x, int64 y) const { return bits + y * bpr + x * (cmap ? 1 : 4); }
    rgb_color Read(const uint8* p) const { return cmap ? color_for_index(*p) : unpack(p); }
    void Write(uint8* p, rgb_color c) const {
        if (cmap)
            *p = index_for_color(c);
        else
            p[0] = c.blue, p[1] = c.green, p[2] = c.red, p[3] = c.alpha;
    }
    // Coverage a (0–255) of colour c over what is there.
    void Blend(uint8* p, rgb_color c, int32 a) const {
        // Full coverage skips reading the old pixel and zero leaves it untouched. On an indexed
        // target a partial blend mixes the looked-up colours and stores the nearest index, so the
        // result is limited to the palette.
        if (a >= 255)
            Write(p, c);
        else if (a > 0)
            Write(p, blend(Read(p), c, a));
    }
};

// One colour in each form a pixel may need, worked out once per primitive so that the pixel loops
// only store. The index stays 0 on a 32-bit target, where it is not used.
struct Ink {
    rgb_color color;
    uint32 word; // B_RGB32
    uint8 index; // B_CMAP8
};

Ink make_ink(rgb_color c, bool cmap) {
    return {c, pack(c), cmap ? index_for_color(c) : uint8(0)};
}

// What a primitive writes at each pixel: high or low colour by the pattern bit, stored,
// blended, or skipped by the drawing mode.
struct Brush {
    Ink high, low;
    pattern pat;
    drawing_mode mode;
    int64 ox, oy; // the pattern is anchored at the painter's origin
    bool solidHigh, solidLow;
    int64 cell = 1; // buffer pixels a pattern bit covers each way

    // True when each pixel gets the same stored value, so a span can be filled in one go. Alpha
    // mode never qualifies because its result depends on what is already there.
    bool Simple() const {
        return mode != B_OP_ALPHA && (solidHigh || (solidLow && mode == B_OP_COPY));
    }
    const Ink& SimpleInk() const { return solidHigh ? high : low; }
    // Low pixels are written only in copy mode, so an all-low pattern in the other modes has no
    // effect and the primitive can stop early.
    bool DrawsNothing() const { return solidLow && mode != B_OP_COPY; }

    void Plot(const Surface& s, int64 x, int64 y) const {
        int64 px = cell == 1 ? x - ox : floor_div(x - ox, cell);
        int64 py = cell == 1 ? y - oy : floor_div(y - oy, cell);
        bool isHigh = solidHigh || (!solidLow && (pat.data[py & 7] & (0x80 >> (px & 7))));
        if (!isHigh && mode != B_OP_COPY) return; // over and alpha leave low pixels alone
        const Ink& ink = isHigh ? high : low;
        uint8* p = s.At(x, y);
        if (mode == B_OP_ALPHA)
            s.Blend(p, ink.color, ink.color.alpha);
        else if (s.cmap)
            *p = ink.index;
        else
            std::memcpy(p, &ink.word, 4);
    }
};

// Both ends are included and must already be clipped. An empty span is allowed, and callers rely
// on that when clipping leaves x0 > x1. The 32-bit fill needs the word alignment that usable()
// demands.
void fill_span(const Surface& s, const Brush& b, int64 y, int64 x0, int64 x1) {
    if (x0 > x1) return;
    if (b.Simple()) {
        const Ink& ink = b.SimpleInk();
        uint8* p = s.At(x0, y);
        if (s.cmap)
            std::memset(p, ink.index, size_t(x1 - x0 + 1));
        else
            std::fill_n(reinterpret_cast<uint32*>(p), x1 - x0 + 1, ink.word);
        return;
    }
    for (int64 x = x0; x <= x1; x++)
        b.Plot(s, x, y);
}

// Where a primitive works its pixels out: buffer pixels, or, when the painter enlarges,
// unit pixels (scale × scale buffer pixels each) that it fills as blocks. Both are
// absolute: the painter's origin is a whole number of unit pixels.
struct Grid {
    int64 scale; // 1: buffer pixels

    // The part of the grid a buffer clip rectangle meets.
    IRect Clip(const IRect& c) const {
        if (scale == 1) return c;
        return {floor_div(c.l, scale), floor_div(c.t, scale), floor_div(c.r, scale),
                floor_div(c.b, scale)};
    }
    // Fills grid pixels x0 … x1 of row y, inside the buffer clip c.
    void Span(const Surface& s, const Brush& b, const IRect& c, int64 y, int64 x0, int64 x1) const {
        if (scale == 1) return fill_span(s, b, y, x0, x1);
        int64 l = std::max(x0 * scale, c.l), r = std::min(x1 * scale + scale - 1, c.r);
        for (int64 row = std::max(y * scale, c.t); row <= std::min(y * scale + scale - 1, c.b);
             row++)
            fill_span(s, b, row, l, r);
    }
};

// A Bresenham line between integer end points, both included. Along the major axis step i
// (0 … n) the minor axis has moved floor((2·i·minor + n) / (2·n)) pixels, which is what the
// incremental algorithm produces; the closed form lets a clip rectangle be entered and left
// exactly without walking the invisible part, whatever the coordinates.
struct LineRaster {
    // dx and dy are lengths without sign and sx and sy carry the direction. Equal lengths count as
    // x-major, so Minor() never exceeds Major(), and a y-major line has dy > 0.
    int64 x0, y0, dx, dy, sx, sy;
    bool xMajor;

    LineRaster(int64 ax, int64 ay, int64 bx, int64 by)
        : x0(ax), y0(ay), dx(bx > ax ? bx - ax : ax - bx), dy(by > ay ? by - ay : ay - by),
          sx(bx >= ax ? 1 : -1), sy(by >= ay ? 1 : -1), xMajor(dx >= dy) {}

    int64 Major() const { return xMajor ? dx : dy; }
    int64 Minor() const { return xMajor ? dy : dx; }

    // Range of steps i whose minor offset q(i) lies in [qlo, qhi].
    void StepsForMinor(int64 qlo, int64 qhi, int64* ilo, int64* ihi) const {
        // Solves the step formula for i: offset q is first reached at ceil((2·n·q - n) / (2·m)),
        // and the last step is one before q + 1 is reached. For n = 5, m = 2 the offsets are 0 0 1
        // 1 2 2; q = 1 gives ceil(5 / 4) = 2 to ceil(15 / 4) - 1 = 3. The first and last offsets
        // are pinned to steps 0 and n, because the formula would run past the ends of the line
        // there.
        int64 n = Major(), m = Minor();
        qlo = std::max<int64>(qlo, 0);
        qhi = std::min(qhi, m);
        // No offset qualifies; 1 to 0 is the empty range that callers detect as low > high.
        if (qlo > qhi) {
            *ilo = 1, *ihi = 0;
            return;
        }
        // A line with no minor movement stays at offset 0, which is in range here, so all steps
        // match. Going on would divide by zero.
        if (m == 0) {
            *ilo = 0, *ihi = n;
            return;
        }
        *ilo = qlo == 0 ? 0 : ceil_div(int128(2) * n * qlo - n, int128(2) * m);
        *ihi = qhi == m ? n : ceil_div(int128(2) * n * (qhi + 1) - n, int128(2) * m) - 1;
    }

    // Steps range along one axis for pixel coordinates in [lo, hi].
    static void Range(int64 start, int64 sign, int64 lo, int64 hi, int64* qlo, int64* qhi) {
        // Turns pixel positions into distances travelled from the start. Going backwards swaps the
        // ends: from 10 with sign -1, pixels 2 to 6 are distances 4 to 8.
        if (sign > 0)
            *qlo = lo - start, *qhi = hi - start;
        else
            *qlo = start - hi, *qhi = start - lo;
    }

    // Where the walk through clip starts and ends: steps ilo … ihi, with the minor offset q
    // and the remainder r of 2·ilo·m + n modulo 2·n at ilo; false when no pixel is inside.
    bool Enter(const IRect& clip, int64* ilo, int64* ihi, int64* q, int64* r) const {
        int64 n = Major(), m = Minor();
        int64 majStart = xMajor ? x0 : y0, minStart = xMajor ? y0 : x0;
        int64 majSign = xMajor ? sx : sy, minSign = xMajor ? sy : sx;
        int64 alo, ahi, qlo, qhi;
        Range(majStart, majSign, xMajor ? clip.l : clip.t, xMajor ? clip.r : clip.b, &alo, &ahi);
        Range(minStart, minSign, xMajor ? clip.t : clip.l, xMajor ? clip.b : clip.r, &qlo, &qhi);
        StepsForMinor(qlo, qhi, ilo, ihi);
        *ilo = std::max({*ilo, alo, int64(0)});
        *ihi = std::min({*ihi, ahi, n});
        if (*ilo > *ihi) return false;
        *q = 0, *r = n;
        if (n > 0 && *ilo > 0) { // a line starting inside needs no division
            int128 num = int128(2) * *ilo * m + n;
            *q = int64(num / (2 * n));
            *r = int64(num % (2 * n));
        }
        return true;
    }

    // Calls plot(x, y) for every pixel of the line inside clip, in order.
    template <class Plot> void Draw(const IRect& clip, Plot&& plot) const {
        int64 ilo, ihi, q, r;
        if (!Enter(clip, &ilo, &ihi, &q, &r)) return;
        int64 majStart = xMajor ? x0 : y0, minStart = xMajor ? y0 : x0;
        int64 majSign = xMajor ? sx : sy, minSign = xMajor ? sy : sx;
        const int64 twoN = 2 * Major(), twoM = 2 * Minor();
        for (int64 i = ilo; i <= ihi; i++) {
            int64 maj = majStart + majSign * i, mino = minStart + minSign * q;
            if (xMajor)
                plot(maj, mino);
            else
                plot(mino, maj);
            r += twoM;
            if (r >= twoN) r -= twoN, q++;
        }
    }

    // Stores one pixel value (a 32-bit word, or a colour index) at every pixel of the line
    // inside clip: Draw's walk, stepping through the buffer by offsets (the many-lines path).
    template <class Value> void Put(const Surface& s, const IRect& clip, Value value) const {
        int64 ilo = 0, ihi = Major(), q = 0, r = Major();
        const int64 x1 = x0 + sx * dx, y1 = y0 + sy * dy;
        const bool inside = x0 >= clip.l && x0 <= clip.r && x1 >= clip.l && x1 <= clip.r &&
                            y0 >= clip.t && y0 <= clip.b && y1 >= clip.t && y1 <= clip.b;
        if (!inside && !Enter(clip, &ilo, &ihi, &q, &r)) return;
        const int64 bpp = sizeof(Value), twoN = 2 * Major(), twoM = 2 * Minor();
        const int64 xStep = sx * bpp, yStep = sy * s.bpr;
        const int64 majStep = xMajor ? xStep : yStep, minStep = xMajor ? yStep : xStep;
        int64 at = (xMajor ? (y0 + sy * q) * s.bpr + (x0 + sx * ilo) * bpp
                           : (y0 + sy * ilo) * s.bpr + (x0 + sx * q) * bpp);
        uint8* const bits = s.bits; // a local: the stores could alias the surface
        for (int64 i = ilo; i <= ihi; i++, at += majStep) {
            std::memcpy(bits + at, &value, sizeof value);
            r += twoM;
            if (r >= twoN) r -= twoN, at += minStep;
        }
    }

    // The leftmost and rightmost pixel of the line on row y; false if it has none there.
    bool RowExtent(int64 y, int64* xmin, int64* xmax) const {
        // Rows are counted in the direction of travel, so a line going up also has offsets from 0
        // to dy.
        int64 j = (y - y0) * sy;
        if (j < 0 || j > dy) return false;
        int64 a, b;
        // A flat line can have several pixels on one row: from (0, 0) to (5, 2), row 1 holds x = 2
        // to 3. A steep line has exactly one per row, found by the same rounding formula as Draw,
        // so both agree on the pixels.
        if (xMajor) {
            StepsForMinor(j, j, &a, &b);
            if (a > b) return false;
            a = x0 + sx * a, b = x0 + sx * b;
        } else {
            a = b = x0 + sx * floor_div(int128(2) * j * dx + dy, int128(2) * dy);
        }
        *xmin = std::min(a, b), *xmax = std::max(a, b);
        return true;
    }
};

// Row spans of the ellipse inscribed in a pixel rectangle: pixels whose centres lie inside
// the ellipse through the rectangle's outer edges.
struct EllipseRows {
    // The centre and half axes in pixel-centre coordinates. The extra 1 counts both edge pixels:
    // columns 0 to 4 give centre 2 and half width 2.5.
    double cx, cy, a, b;
    explicit EllipseRows(const IRect& r)
        : cx((double(r.l) + r.r) / 2), cy((double(r.t) + r.b) / 2), a((double(r.r) - r.l + 1) / 2),
          b((double(r.b) - r.t + 1) / 2) {}
    bool Span(int64 y, int64 l, int64 r, int64* x0, int64* x1) const {
        // Rows at or beyond the top and bottom of the ellipse are rejected before the square root
        // could get a negative argument. In a 5 × 5 box, row 0 has d = -0.8 and half width 1.5, so
        // it covers columns 1 to 3.
        double d = (double(y) - cy) / b;
        if (d <= -1 || d >= 1) return false;
        double hw = a * std::sqrt(1 - d * d);
        *x0 = std::max(l, int64(std::ceil(cx - hw)));
        *x1 = std::min(r, int64(std::floor(cx + hw)));
        return *x0 <= *x1;
    }
};

} // namespace

int32 bytes_per_pixel(color_space space) {
    switch (space) {
    case B_RGB32:
    case B_RGBA32:
        return 4;
    case B_CMAP8:
        return 1;
    // Zero makes usable() refuse the buffer, so the pixel code only has to tell one byte from
    // four.
    default:
        return 0;
    }
}

// ---- state ----

Painter::Painter(const PixelBuffer& target, int32 scale, bool fine)
    : fTarget(target), fScale(std::clamp(scale, 1, 16)), fFine(fine) {
    if (usable(target))
        fState.clip.push_back(BRect(0, 0, float(target.width - 1), float(target.height - 1)));
}

// Saves the whole state, including drawing mode and colours. A clip narrowed by ClipToRect can be
// widened again by popping.
void Painter::PushState() {
    fSaved.push_back(fState);
}

void Painter::PopState() {
    // A pop without a matching push changes nothing.
    if (fSaved.empty()) return;
    fState = std::move(fSaved.back());
    fSaved.pop_back();
}

void Painter::SetOrigin(BPoint origin) {
    fState.origin.x += float(int64(pixel_of(origin.x)) * fScale);
    fState.origin.y += float(int64(pixel_of(origin.y)) * fScale);
}

BPoint Painter::Origin() const {
    return BPoint(fState.origin.x / float(fScale), fState.origin.y / float(fScale));
}

namespace {

// The buffer pixel of a coordinate, the origin left out: its unit pixel's first (or, fine,
// where the coordinate times the scale lands).
inline __attribute__((always_inline)) int64 buffer_pixel(float c, int64 scale, bool fine) {
    return fine ? int64(pixel_of(c * float(scale))) : pixel_of(c) * scale;
}

// A float rectangle in painter coordinates as buffer pixels: each edge's unit pixel, whole
// (or, fine, where the edge's coordinate times the scale lands), the right and bottom ones
// to their far side.
IRect buffer_rect(BRect r, BPoint origin, int64 scale, bool fine) {
    auto at = [&](float c) { return buffer_pixel(c, scale, fine); };
    return {at(r.left) + int64(origin.x), at(r.top) + int64(origin.y),
            at(r.right) + scale - 1 + int64(origin.x), at(r.bottom) + scale - 1 + int64(origin.y)};
}

// The grid pixel a point lands on, in 64 bits throughout: far-off points keep their exact
// pixel, so a long line keeps its slope.
struct IPoint {
    int64 x, y;
};
inline __attribute__((always_inline)) IPoint grid_point(BPoint p, BPoint origin, int64 scale,
                                                        bool fine, int64 grid) {
    const int64 x = buffer_pixel(p.x, scale, fine) + int64(origin.x),
                y = buffer_pixel(p.y, scale, fine) + int64(origin.y);
    if (grid == 1) return {x, y};
    return {floor_div(x, grid), floor_div(y, grid)};
}

} // namespace

BRect Painter::Device(BRect r) const {
    return to_brect(buffer_rect(r, fState.origin, fScale, fFine));
}

BPoint Painter::Device(BPoint p) const {
    IRect r = buffer_rect(BRect(p, p), fState.origin, fScale, fFine);
    return BPoint(float(r.l), float(r.t));
}

void Painter::ClipToRect(BRect r) {
    if (!finite(r)) {
        fState.clip.clear();
        return;
    }
    IRect c = buffer_rect(r, fState.origin, fScale, fFine);
    std::vector<BRect> kept;
    for (const BRect& each : fState.clip) {
        IRect x = intersect(to_irect(each), c);
        if (!x.Empty()) kept.push_back(to_brect(x));
    }
    fState.clip.swap(kept);
}

void Painter::SetClipRects(const std::vector<BRect>& bufferRects) {
    fState.clip.clear();
    if (!usable(fTarget)) return;
    IRect whole{0, 0, fTarget.width - 1, fTarget.height - 1};
    // Kept disjoint, so that blending never touches a pixel twice.
    std::vector<IRect> out;
    for (const BRect& each : bufferRects) {
        if (!finite(each)) continue;
        std::vector<IRect> pieces{intersect(buffer_rect(each, B_ORIGIN, fScale, false), whole)};
        for (const IRect& o : out) {
            std::vector<IRect> next;
            for (const IRect& p : pieces) {
                IRect x = intersect(p, o);
                if (x.Empty()) {
                    next.push_back(p);
                    continue;
                }
                next.push_back({p.l, p.t, p.r, x.t - 1});
                next.push_back({p.l, x.b + 1, p.r, p.b});
                next.push_back({p.l, x.t, x.l - 1, x.b});
                next.push_back({x.r + 1, x.t, p.r, x.b});
            }
            pieces.clear();
            for (const IRect& p : next)
                if (!p.Empty()) pieces.push_back(p);
        }
        for (const IRect& p : pieces)
            if (!p.Empty()) out.push_back(p);
    }
    for (const IRect& o : out)
        fState.clip.push_back(to_brect(o));
}

// In painter coordinates: the unit pixels the clip meets.
BRect Painter::ClipBounds() const {
    BRect u;
    for (const BRect& each : fState.clip)
        u = u | each;
    if (!u.IsValid()) return u;
    int64 s = fScale;
    return BRect(float(floor_div(int64(u.left - fState.origin.x), s)),
                 float(floor_div(int64(u.top - fState.origin.y), s)),
                 float(floor_div(int64(u.right - fState.origin.x), s)),
                 float(floor_div(int64(u.bottom - fState.origin.y), s)));
}

void Painter::SetHighColor(rgb_color c) {
    fState.high = c;
}
void Painter::SetLowColor(rgb_color c) {
    fState.low = c;
}
rgb_color Painter::HighColor() const {
    return fState.high;
}
rgb_color Painter::LowColor() const {
    return fState.low;
}
void Painter::SetDrawingMode(drawing_mode mode) {
    fState.mode = mode;
}

// ---- primitives ----

namespace {

Brush make_brush(const Painter& painter, BPoint origin, int64 cell, const pattern& p,
                 drawing_mode mode, bool cmap) {
    Brush b{make_ink(painter.HighColor(), cmap),
            make_ink(painter.LowColor(), cmap),
            p,
            mode,
            int64(origin.x),
            int64(origin.y),
            true,
            true,
            cell};
    for (uint8 row : p.data) {
        if (row != 0xff) b.solidHigh = false;
        if (row != 0) b.solidLow = false;
    }
    return b;
}

} // namespace

// The surface, brush and grid every primitive starts from; false when nothing would be drawn.
#define PAINTER_PREPARE(pat)                                                                       \
    if (fState.clip.empty()) return;                                                               \
    Surface surface{fTarget.bits, fTarget.bytesPerRow, fTarget.space == B_CMAP8};                  \
    Brush brush =                                                                                  \
        make_brush(*this, fState.origin, Enlarged() ? fScale : 1, pat, fState.mode, surface.cmap); \
    if (brush.DrawsNothing()) return;                                                              \
    Grid grid {                                                                                    \
        Enlarged() ? fScale : 1                                                                    \
    }

void Painter::FillRect(BRect r, const pattern& p) {
    if (!finite(r)) return;
    PAINTER_PREPARE(p);
    (void)grid;
    IRect want = buffer_rect(r, fState.origin, fScale, fFine);
    for (const BRect& each : fState.clip) {
        IRect v = intersect(want, to_irect(each));
        if (v.Empty()) continue;
        for (int64 y = v.t; y <= v.b; y++)
            fill_span(surface, brush, y, v.l, v.r);
    }
}

void Painter::StrokeRect(BRect r, const pattern& p) {
    if (!finite(r)) return;
    PAINTER_PREPARE(p);
    (void)grid;
    IRect want = buffer_rect(r, fState.origin, fScale, fFine);
    if (want.Empty()) return;
    // Each edge pixel once: full top and bottom rows, then the sides between them; the edges
    // are a unit pixel thick, or one buffer pixel when fine.
    int64 t = fFine ? 1 : fScale;
    IRect edges[4] = {{want.l, want.t, want.r, want.t + t - 1},
                      {want.l, want.b - t + 1, want.r, want.b},
                      {want.l, want.t + t, want.l + t - 1, want.b - t},
                      {want.r - t + 1, want.t + t, want.r, want.b - t}};
    int32 count = want.b - want.t < t ? 1 : (want.r - want.l < t ? 3 : 4);
    for (const BRect& each : fState.clip) {
        IRect c = to_irect(each);
        for (int32 e = 0; e < count; e++) {
            IRect v = intersect(edges[e], c);
            if (v.Empty()) continue;
            for (int64 y = v.t; y <= v.b; y++)
                fill_span(surface, brush, y, v.l, v.r);
        }
    }
}

void Painter::StrokeLine(BPoint a, BPoint b, const pattern& p) {
    if (!finite(a) || !finite(b)) return;
    PAINTER_PREPARE(p);
    // Enlarged: the unit line, in blocks (the origin is a whole number of units).
    const int64 g = grid.scale;
    const IPoint pa = grid_point(a, fState.origin, fScale, fFine, g);
    const IPoint pb = grid_point(b, fState.origin, fScale, fFine, g);
    const int64 ax = pa.x, ay = pa.y, bx = pb.x, by = pb.y;
    LineRaster line(ax, ay, bx, by);
    for (const BRect& each : fState.clip) {
        IRect c = to_irect(each);
        IRect uc = grid.Clip(c);
        if (ay == by) { // a row: one span
            if (ay >= uc.t && ay <= uc.b)
                grid.Span(surface, brush, c, ay, std::max(std::min(ax, bx), uc.l),
                          std::min(std::max(ax, bx), uc.r));
        } else if (g > 1) {
            line.Draw(uc, [&](int64 x, int64 y) { grid.Span(surface, brush, c, y, x, x); });
        } else if (brush.Simple() && !surface.cmap) {
            line.Put(surface, c, brush.SimpleInk().word);
        } else if (brush.Simple()) {
            line.Put(surface, c, brush.SimpleInk().index);
        } else {
            line.Draw(c, [&](int64 x, int64 y) { brush.Plot(surface, x, y); });
        }
    }
}

void Painter::StrokeLine(BPoint a, BPoint b, rgb_color c) {
    const ColoredLine line{a, b, c};
    StrokeLines(&line, 1);
}

void Painter::StrokeLines(const ColoredLine* lines, size_t count) {
    if (fState.mode == B_OP_ALPHA || Enlarged() || fState.clip.empty()) {
        for (size_t i = 0; i < count; i++)
            StrokeInColor(lines[i].a, lines[i].b, lines[i].color);
        return;
    }
    // A solid colour copied (over draws it the same): the same walk without a brush.
    const Surface surface{fTarget.bits, fTarget.bytesPerRow, fTarget.space == B_CMAP8};
    const bool oneClip = fState.clip.size() == 1 && !surface.cmap; // the usual case, kept fast
    const IRect clip = to_irect(fState.clip[0]);
    for (size_t i = 0; i < count; i++) {
        const ColoredLine& l = lines[i];
        if (!finite(l.a) || !finite(l.b)) continue;
        const IPoint pa = grid_point(l.a, fState.origin, fScale, fFine, 1);
        const IPoint pb = grid_point(l.b, fState.origin, fScale, fFine, 1);
        const LineRaster line(pa.x, pa.y, pb.x, pb.y);
        if (oneClip) {
            line.Put(surface, clip, pack(l.color));
            continue;
        }
        const Ink ink = make_ink(l.color, surface.cmap);
        for (const BRect& each : fState.clip) {
            if (surface.cmap)
                line.Put(surface, to_irect(each), ink.index);
            else
                line.Put(surface, to_irect(each), ink.word);
        }
    }
}

void Painter::StrokeInColor(BPoint a, BPoint b, rgb_color c) {
    rgb_color saved = fState.high;
    fState.high = c;
    StrokeLine(a, b, B_SOLID_HIGH);
    fState.high = saved;
}

void Painter::FillEllipse(BRect r, const pattern& p) {
    DrawEllipse(r, p, true);
}

void Painter::StrokeEllipse(BRect r, const pattern& p) {
    DrawEllipse(r, p, false);
}

void Painter::DrawEllipse(BRect r, const pattern& p, bool fill) {
    if (!finite(r)) return;
    PAINTER_PREPARE(p);
    IRect device = buffer_rect(r, fState.origin, fScale, fFine);
    IRect want = grid.Clip(device);
    if (want.Empty()) return;
    EllipseRows rows(want);
    // A pixel of the filled ellipse is on the outline unless its upper and lower neighbours
    // (and its left and right ones) are inside too.
    for (const BRect& each : fState.clip) {
        IRect c = to_irect(each);
        IRect v = intersect(want, grid.Clip(c));
        for (int64 y = v.t; y <= v.b; y++) {
            int64 l, r2, ul, ur, dl, dr;
            if (!rows.Span(y, want.l, want.r, &l, &r2)) continue;
            int64 il = r2 + 1, ir = r2; // inner part, empty unless both neighbours cover it
            if (!fill && rows.Span(y - 1, want.l, want.r, &ul, &ur) &&
                rows.Span(y + 1, want.l, want.r, &dl, &dr)) {
                il = std::max({ul, dl, l + 1});
                ir = std::min({ur, dr, r2 - 1});
            }
            if (il > ir) {
                grid.Span(surface, brush, c, y, std::max(l, v.l), std::min(r2, v.r));
            } else {
                grid.Span(surface, brush, c, y, std::max(l, v.l), std::min(il - 1, v.r));
                grid.Span(surface, brush, c, y, std::max(ir + 1, v.l), std::min(r2, v.r));
            }
        }
    }
}

void Painter::FillTriangle(BPoint a, BPoint b, BPoint c, const pattern& p) {
    if (!finite(a) || !finite(b) || !finite(c)) return;
    PAINTER_PREPARE(p);
    BPoint pts[3] = {a, b, c};
    int64 x[3], y[3];
    for (int32 i = 0; i < 3; i++) {
        const IPoint d = grid_point(pts[i], fState.origin, fScale, fFine, grid.scale);
        x[i] = d.x, y[i] = d.y;
    }
    LineRaster edges[3] = {LineRaster(x[0], y[0], x[1], y[1]), LineRaster(x[1], y[1], x[2], y[2]),
                           LineRaster(x[2], y[2], x[0], y[0])};
    // Each row spans from the leftmost to the rightmost pixel of its edges, so the filled
    // triangle covers exactly the pixels its stroked outline would.
    int64 top = std::min({y[0], y[1], y[2]}), bottom = std::max({y[0], y[1], y[2]});
    for (const BRect& each : fState.clip) {
        IRect device = to_irect(each);
        IRect clip = grid.Clip(device);
        for (int64 row = std::max(top, clip.t); row <= std::min(bottom, clip.b); row++) {
            int64 lo = INT64_MAX, hi = INT64_MIN, e0, e1;
            for (const LineRaster& e : edges)
                if (e.RowExtent(row, &e0, &e1)) lo = std::min(lo, e0), hi = std::max(hi, e1);
            if (lo <= hi)
                grid.Span(surface, brush, device, row, std::max(lo, clip.l), std::min(hi, clip.r));
        }
    }
}

// ---- bitmaps ----

namespace {

// Copies count pixels from a source row to a destination row, converting colour spaces.
// Over skips transparent source pixels; alpha blends by the source's alpha.
void transfer_row(const uint8* src, color_space srcSpace, const Surface& dst, uint8* d, int64 count,
                  drawing_mode mode, const int64* xmap) {
    bool srcCmap = srcSpace == B_CMAP8;
    int32 sbpp = srcCmap ? 1 : 4;
    const rgb_color* map = system_colors();
    // Equal formats are copied byte for byte, alpha and transparent index included. memmove allows
    // the source row to overlap the destination row, as when a buffer is drawn into itself.
    if (!xmap && mode == B_OP_COPY && srcCmap == dst.cmap) {
        std::memmove(d, src, size_t(count * sbpp));
        return;
    }
    if (!xmap && mode == B_OP_COPY && srcCmap && !dst.cmap) {
        for (int64 i = 0; i < count; i++) {
            uint32 w = pack(map[src[i]]);
            std::memcpy(d + 4 * i, &w, 4);
        }
        return;
    }
    int32 dbpp = dst.cmap ? 1 : 4;
    // Remembers the last conversion so that a run of one colour is looked up once. The index is
    // computed for the starting colour too, so the pair is right even if the first pixel matches
    // it.
    rgb_color lastColor{0, 0, 0, 0};
    uint8 lastIndex = index_for_color(lastColor);
    for (int64 i = 0; i < count; i++) {
        const uint8* sp = src + (xmap ? xmap[i] : i) * sbpp;
        uint8* dp = d + i * dbpp;
        // Indices are copied without passing through colours. Outside copy mode the transparent
        // index 255 is skipped, and alpha mode does no further blending here.
        if (srcCmap && dst.cmap) {
            if (mode == B_OP_COPY || *sp != 255) *dp = *sp;
            continue;
        }
        rgb_color c = srcCmap ? map[*sp] : unpack(sp);
        if (mode != B_OP_COPY && c.alpha == 0) continue;
        // An opaque pixel falls through to a plain store, which gives the same result as blending
        // without reading the destination.
        if (mode == B_OP_ALPHA && c.alpha < 255) {
            dst.Blend(dp, c, c.alpha);
        } else if (dst.cmap) {
            if (c != lastColor) lastColor = c, lastIndex = index_for_color(c);
            *dp = lastIndex;
        } else {
            uint32 w = pack(c);
            std::memcpy(dp, &w, 4);
        }
    }
}

} // namespace

void Painter::DrawBitmap(const PixelBuffer& source, BRect sourceRect, BRect destRect) {
    if (!usable(source) || !finite(sourceRect) || !finite(destRect)) return;
    if (fState.clip.empty()) return;
    Surface surface{fTarget.bits, fTarget.bytesPerRow, fTarget.space == B_CMAP8};
    IRect s = buffer_rect(sourceRect, B_ORIGIN, 1, false),
          d = buffer_rect(destRect, fState.origin, fScale, fFine);
    if (s.Empty() || d.Empty()) return;
    int64 sw = s.r - s.l + 1, sh = s.b - s.t + 1, dw = d.r - d.l + 1, dh = d.b - d.t + 1;
    int32 sbpp = bytes_per_pixel(source.space);
    IRect sourceWhole{0, 0, source.width - 1, source.height - 1};
    std::vector<int64> xmap;
    for (const BRect& each : fState.clip) {
        IRect v = intersect(d, to_irect(each));
        if (v.Empty()) continue;
        if (sw == dw && sh == dh) {
            // Unscaled: only destination pixels whose source pixel exists.
            IRect inSource{d.l - s.l, d.t - s.t, d.l - s.l + source.width - 1,
                           d.t - s.t + source.height - 1};
            v = intersect(v, inSource);
            if (v.Empty()) continue;
            for (int64 y = v.t; y <= v.b; y++) {
                const uint8* sp =
                    source.bits + (y - d.t + s.t) * source.bytesPerRow + (v.l - d.l + s.l) * sbpp;
                transfer_row(sp, source.space, surface, surface.At(v.l, y), v.r - v.l + 1,
                             fState.mode, nullptr);
            }
            continue;
        }
        // Scaled with nearest neighbours: destination pixel centre → source pixel. Columns
        // whose source lies outside the source buffer are left alone.
        auto source_of = [](int64 i, int64 from, int64 to, int64 start) {
            return start + floor_div((int128(2) * i + 1) * from, int128(2) * to);
        };
        xmap.clear();
        int64 first = -1, last = -1;
        for (int64 x = v.l; x <= v.r; x++) {
            int64 sx = source_of(x - d.l, sw, dw, s.l);
            if (sx < sourceWhole.l || sx > sourceWhole.r) {
                if (first >= 0) break; // the mapping is monotonic: the rest is outside too
                continue;
            }
            if (first < 0) first = x;
            last = x;
            xmap.push_back(sx);
        }
        if (first < 0) continue;
        for (int64 y = v.t; y <= v.b; y++) {
            int64 sy = source_of(y - d.t, sh, dh, s.t);
            if (sy < sourceWhole.t || sy > sourceWhole.b) continue;
            transfer_row(source.bits + sy * source.bytesPerRow, source.space, surface,
                         surface.At(first, y), last - first + 1, fState.mode, xmap.data());
        }
    }
}

void Painter::DrawBitmap(const PixelBuffer& source, BPoint where) {
    if (!usable(source) || !finite(where)) return;
    BRect all(0, 0, float(source.width - 1), float(source.height - 1));
    // The position is rounded first and both rectangles have the same size, so this takes the
    // unscaled path.
    float x = float(pixel_of(where.x)), y = float(pixel_of(where.y));
    DrawBitmap(source, all, all.OffsetByCopy(x, y));
}

// ---- text ----

void Painter::DrawString(const char* text, BPoint where, const BFont& font) {
    if (!text || !finite(where) || fState.clip.empty()) return;
    Surface surface{fTarget.bits, fTarget.bytesPerRow, fTarget.space == B_CMAP8};
    rgb_color high = fState.high;
    int32 alpha = fState.mode == B_OP_ALPHA ? high.alpha : 255;
    BPoint pen = Device(where);
    int64 penX = int64(pen.x), baseline = int64(pen.y);
    const std::vector<BRect>& clip = fState.clip;
    BFont sized(font);
    if (fScale > 1) sized.SetSize(font.Size() * float(fScale));
    render_text(sized, text, int32(std::strlen(text)), [&](const GlyphImage& g, int32 pen) {
        IRect box{penX + pen + g.left, baseline - g.top, penX + pen + g.left + g.width - 1,
                  baseline - g.top + g.height - 1};
        for (const BRect& each : clip) {
            IRect v = intersect(box, to_irect(each));
            for (int64 y = v.t; y <= v.b; y++) {
                const uint8* row = g.coverage + (y - box.t) * g.width;
                for (int64 x = v.l; x <= v.r; x++)
                    if (uint8 c = row[x - box.l])
                        surface.Blend(surface.At(x, y), high, c * alpha / 255);
            }
        }
    });
}

} // namespace BPrivate
