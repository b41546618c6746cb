// Software drawing into one pixel buffer. A painter keeps a state (origin, clip, colours)
// that Push/PopState save and restore; every primitive goes through the clip, so nothing is
// ever written outside the buffer. Coordinates are floats in the painter's space (pixel =
// origin + coordinate); a coordinate c stands for the pixel floor(c + 0.5), the one rounding
// rule of the whole kit. Rectangles cover their edge pixels: (0, 0, 9, 9) is 10 × 10 pixels.
// A painter is used by one thread at a time; it takes no lock (the caller holds the lock of
// what owns the buffer).
//
// Scale: a painter with scale s > 1 draws into a buffer s times as large in each direction
// (a window's back buffer on a screen of that scale, a picture made at that resolution).
// Its coordinates, origins and clips stay in its own units and a unit pixel covers s × s
// buffer pixels, so rectangles and pictures cover the same area at every scale and text is
// rendered at s times its size. Lines, outlines and shapes are the unit-scale ones enlarged
// by whole pixels, unless the painter is fine: then a point lands on the buffer pixel of its
// coordinate times s, and lines and outlines are one buffer pixel wide.
#pragma once

#include <vector>

#include "interface/SystemColors.h"
#include "support/GraphicsDefs.h"
#include "support/PixelBuffer.h"
#include "support/PixelGrid.h"
#include "support/Rect.h"

class BFont;

namespace BPrivate {

// Bytes of one pixel in a space the painter draws in (B_RGB32, B_RGBA32, B_CMAP8), else 0.
int32 bytes_per_pixel(color_space space);

class Painter {
public:
    explicit Painter(const PixelBuffer& target, int32 scale = 1, bool fine = false);

    void PushState();
    void PopState();
    // Moves the origin by a whole number of unit pixels (a view's position in its window).
    void SetOrigin(BPoint origin);
    BPoint Origin() const; // in unit pixels
    // Intersects the clip with a rectangle in painter coordinates. The initial clip is the buffer.
    void ClipToRect(BRect r);
    // Replaces the clip by a set of rectangles in unit pixels from the buffer's corner,
    // intersected with the buffer.
    void SetClipRects(const std::vector<BRect>& bufferRects);
    BRect ClipBounds() const; // in painter coordinates; invalid when nothing is visible

    void SetHighColor(rgb_color c);
    void SetLowColor(rgb_color c);
    rgb_color HighColor() const;
    rgb_color LowColor() const;
    void SetDrawingMode(drawing_mode mode); // B_OP_COPY (default), B_OP_OVER, B_OP_ALPHA

    void FillRect(BRect r, const pattern& p = B_SOLID_HIGH);
    void StrokeRect(BRect r, const pattern& p = B_SOLID_HIGH);
    // One-pixel line with both end points (Bresenham).
    void StrokeLine(BPoint a, BPoint b, const pattern& p = B_SOLID_HIGH);
    void StrokeLine(BPoint a, BPoint b, rgb_color c); // in colour c, the pattern solid
    // Lines in their colours, in order, each the pixels StrokeLine gives it, with the
    // per-call work done once: the path for many lines a frame.
    struct ColoredLine {
        BPoint a, b;
        rgb_color color;
    };
    void StrokeLines(const ColoredLine* lines, size_t count);
    void FillEllipse(BRect r, const pattern& p = B_SOLID_HIGH);
    void StrokeEllipse(BRect r, const pattern& p = B_SOLID_HIGH);
    void FillTriangle(BPoint a, BPoint b, BPoint c, const pattern& p = B_SOLID_HIGH);
    // Copies source pixels (source rect in source pixels) to the destination rect, converting
    // colour spaces; scaled with nearest neighbours when the sizes differ. B_OP_OVER skips
    // pixels whose alpha is 0 (B_RGB32) or index 255 (B_CMAP8).
    void DrawBitmap(const PixelBuffer& source, BRect sourceRect, BRect destRect);
    void DrawBitmap(const PixelBuffer& source, BPoint where);
    // Draws UTF-8 text in the high colour, anti-aliased, with its baseline starting at where.
    void DrawString(const char* text, BPoint where, const BFont& font);

    const PixelBuffer& Target() const { return fTarget; }
    int32 Scale() const { return fScale; }

private:
    struct State {
        BPoint origin;           // buffer pixels
        std::vector<BRect> clip; // buffer pixels, inclusive
        rgb_color high{0, 0, 0, 255}, low{255, 255, 255, 255};
        drawing_mode mode = B_OP_COPY;
    };
    void DrawEllipse(BRect r, const pattern& p, bool fill);
    void StrokeInColor(BPoint a, BPoint b, rgb_color c); // through the brush
    BRect Device(BRect r) const;   // a rectangle in painter coordinates as buffer pixels
    BPoint Device(BPoint p) const; // the buffer pixel a point lands on
    bool Enlarged() const { return fScale > 1 && !fFine; }
    PixelBuffer fTarget;
    int32 fScale = 1;
    bool fFine = false;
    State fState;
    std::vector<State> fSaved;
};

} // namespace BPrivate
