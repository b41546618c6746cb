// A rectangle (left, top, right, bottom). As pixels it covers its edges: (0, 0, 9, 9) is
// ten by ten pixels, and Width() is right − left, so that width 9 there.
#pragma once

#include <algorithm>

#include "support/Point.h"

class BRect {
public:
    // The default is empty: right and bottom lie before left and top, so IsValid is false until
    // the edges are set.
    float left = 0, top = 0, right = -1, bottom = -1;

    constexpr BRect() = default;
    constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    constexpr BRect(BPoint lt, BPoint rb) : left(lt.x), top(lt.y), right(rb.x), bottom(rb.y) {}

    void Set(float l, float t, float r, float b) { left = l, top = t, right = r, bottom = b; }
    constexpr float Width() const { return right - left; }
    constexpr float Height() const { return bottom - top; }
    // Drops the fraction and does not count pixels: (0, 0, 9, 9) gives 9 and needs one more for
    // its ten columns.
    int32_t IntegerWidth() const { return int32_t(right - left); }
    int32_t IntegerHeight() const { return int32_t(bottom - top); }
    // Equal edges are valid, so (5, 5, 5, 5) is a single pixel.
    constexpr bool IsValid() const { return left <= right && top <= bottom; }
    constexpr BPoint LeftTop() const { return {left, top}; }
    constexpr BPoint RightBottom() const { return {right, bottom}; }
    constexpr BPoint LeftBottom() const { return {left, bottom}; }
    constexpr BPoint RightTop() const { return {right, top}; }

    constexpr bool Contains(BPoint p) const {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
    // The validity of r is not checked: the empty default (0, 0, -1, -1) counts as contained in
    // (0, 0, 9, 9).
    constexpr bool Contains(const BRect& r) const {
        return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
    }
    // A shared edge is enough: (0, 0, 9, 9) and (9, 0, 20, 9) intersect because both cover column
    // 9. An invalid rectangle intersects nothing.
    constexpr bool Intersects(const BRect& r) const {
        return IsValid() && r.IsValid() &&
               !(r.right < left || r.left > right || r.bottom < top || r.top > bottom);
    }
    // Rectangles that do not meet give an invalid result rather than a special value: (0, 0, 9, 9)
    // and (20, 0, 29, 9) yield left 20 and right 9. Test it with IsValid.
    BRect operator&(const BRect& r) const {
        return {std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
                std::min(bottom, r.bottom)};
    }
    // An invalid side is left out, so a bounding box can be gathered starting from a default BRect
    // without pulling in the point (0, 0).
    BRect operator|(const BRect& r) const {
        if (!IsValid()) return r;
        if (!r.IsValid()) return *this;
        return {std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
                std::max(bottom, r.bottom)};
    }
    BRect& OffsetBy(float dx, float dy) {
        left += dx, right += dx, top += dy, bottom += dy;
        return *this;
    }
    BRect& OffsetBy(BPoint d) { return OffsetBy(d.x, d.y); }
    // Expressed as a move by the distance from the present corner, which keeps the size.
    BRect& OffsetTo(float x, float y) { return OffsetBy(x - left, y - top); }
    BRect& OffsetTo(BPoint p) { return OffsetTo(p.x, p.y); }
    BRect OffsetByCopy(float dx, float dy) const {
        BRect r = *this;
        return r.OffsetBy(dx, dy);
    }
    BRect OffsetToCopy(float x, float y) const {
        BRect r = *this;
        return r.OffsetTo(x, y);
    }
    // Each side moves, so the size shrinks by twice the amount: (0, 0, 9, 9) inset by 2 is (2, 2,
    // 7, 7), width 5. Negative amounts grow it, and too large ones make it invalid, as an inset by
    // 5 gives (5, 5, 4, 4).
    BRect& InsetBy(float dx, float dy) {
        left += dx, right -= dx, top += dy, bottom -= dy;
        return *this;
    }
    BRect InsetByCopy(float dx, float dy) const {
        BRect r = *this;
        return r.InsetBy(dx, dy);
    }
    constexpr bool operator==(const BRect& r) const {
        return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
    }
    constexpr bool operator!=(const BRect& r) const { return !(*this == r); }
};
