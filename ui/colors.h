// The editor's own colours, each the same wherever the editor shows it.
#pragma once

#include "support/GraphicsDefs.h"

// What is selected: the selected grain's stretches on the wave views, the grains of the group
// and the rubber band in the pattern view.
inline constexpr rgb_color kSelectionColor = {255, 140, 0, 255};
// The playhead's lines, on the pattern plane and on the wave views.
inline constexpr rgb_color kPlayheadColor = {0, 112, 224, 255};
// The face of the editor's panels: the status bar, the toolbar, the Properties window and the
// bars of its sliders.
inline constexpr rgb_color kFaceColor = {192, 192, 192, 255};
