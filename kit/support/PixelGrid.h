// The one rounding rule of the whole kit: a coordinate c stands for the pixel
// floor(c + 0.5). Rectangles cover their edge pixels. Plain functions, any thread.
#pragma once

#include <cmath>
#include <cstdint>

#include "support/Rect.h"
#include "support/SupportDefs.h"

namespace BPrivate {

// Rounds a coordinate to its pixel; NaN is 0 and the far ends stop at int32's range.
inline int32 pixel_of(float coordinate) {
    if (std::isnan(coordinate)) return 0;
    double v = std::floor(double(coordinate) + 0.5);
    if (v <= double(INT32_MIN)) return INT32_MIN;
    if (v >= double(INT32_MAX)) return INT32_MAX;
    return int32(v);
}

// The integer pixel rectangle a float rectangle covers (inclusive edges).
inline BRect pixel_rect(BRect r) {
    return BRect(float(pixel_of(r.left)), float(pixel_of(r.top)), float(pixel_of(r.right)),
                 float(pixel_of(r.bottom)));
}

} // namespace BPrivate
