// A point in view or screen coordinates.
#pragma once

class BPoint {
public:
    float x = 0, y = 0;

    constexpr BPoint() = default;
    // In x(x) the outer name is the member and the inner one the parameter.
    constexpr BPoint(float x, float y) : x(x), y(y) {}
    void Set(float nx, float ny) { x = nx, y = ny; }
    constexpr BPoint operator+(const BPoint& o) const { return {x + o.x, y + o.y}; }
    constexpr BPoint operator-(const BPoint& o) const { return {x - o.x, y - o.y}; }
    BPoint& operator+=(const BPoint& o) {
        x += o.x, y += o.y;
        return *this;
    }
    BPoint& operator-=(const BPoint& o) {
        x -= o.x, y -= o.y;
        return *this;
    }
    // Compares exactly, with no tolerance, so results of different roundings may differ.
    constexpr bool operator==(const BPoint& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const BPoint& o) const { return !(*this == o); }
};

// A const at namespace scope has internal linkage, so each source file that includes this gets its
// own copy and the linker sees no duplicates.
const BPoint B_ORIGIN(0, 0);
