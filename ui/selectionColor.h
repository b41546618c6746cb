// The colour of what is selected, wherever the editor shows it: the selected grain's stretches
// on the wave views, the grains of the group and the rubber band in the pattern view.
#pragma once

#include "support/GraphicsDefs.h"

inline constexpr rgb_color kSelectionColor = {255, 140, 0, 255};
