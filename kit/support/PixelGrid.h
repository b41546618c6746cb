// The one rounding rule of the whole kit: a coordinate c stands for the pixel
// floor(c + 0.5). Rectangles cover their edge pixels. Plain functions, any thread.
#pragma once

#include <cmath>
#include <cstdint>

#include "support/Rect.h"
#include "support/SupportDefs.h"

namespace BPrivate {

// Rounds a coordinate to its pixel; NaN is 0 and the far ends stop at int32's range.
// Inlined where it is used: a frame of many lines asks it four times a line, so it rounds
// without a call into libm.
inline __attribute__((always_inline)) int32 pixel_of(float coordinate) {
    // Exact for every float in range: its half is a bit of a double's mantissa.
    const double v = double(coordinate) + 0.5;
    if (!(v > double(INT32_MIN) && v < double(INT32_MAX)))
        return std::isnan(v) ? 0 : v > 0 ? INT32_MAX : INT32_MIN;
    const int64 t = int64(v); // toward zero, then down to the floor
    return int32(t - (double(t) > v));
}

// The integer pixel rectangle a float rectangle covers (inclusive edges).
inline BRect pixel_rect(BRect r) {
    return BRect(float(pixel_of(r.left)), float(pixel_of(r.top)), float(pixel_of(r.right)),
                 float(pixel_of(r.bottom)));
}

} // namespace BPrivate
