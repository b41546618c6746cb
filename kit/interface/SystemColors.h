// The system colour map: indices 0–31 a grey ramp of value 8·i (index 24 is 192, 192, 192),
// then a colour cube and a few extra colours; index 255 is transparent. Constant data, any
// thread.
#pragma once

#include "support/GraphicsDefs.h"

namespace BPrivate {

const rgb_color* system_colors();
uint8 index_for_color(rgb_color c); // the nearest entry, never 255
rgb_color color_for_index(uint8 index);

} // namespace BPrivate
