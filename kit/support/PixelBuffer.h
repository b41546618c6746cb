// A view of pixels that its user does not own: what a painter draws into, what a bitmap and
// a window's back buffer hand out, and what a display shows. B_RGB32 pixels are B, G, R, A
// bytes in memory; B_CMAP8 pixels are indices into the system colour map.
#pragma once

#include "support/GraphicsDefs.h"

namespace BPrivate {

struct PixelBuffer {
    uint8* bits = nullptr;
    int32 width = 0, height = 0, bytesPerRow = 0;
    color_space space = B_RGB32;
};

} // namespace BPrivate
