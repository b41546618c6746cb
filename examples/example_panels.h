// The example's two small windows: a palette of colour swatches and a panel of controls
// (three sliders for the colour, a check box for the grid, two buttons). Both send their
// messages to the drawing window; the drawing window tells the control panel what to show.
#pragma once

#include "interface/Window.h"

// Messages of the example. Colours travel as "rgb" (int32, 0xRRGGBB).
enum : uint32 {
    kSetColour = 'COLR',  // "rgb"
    kSetChannel = 'CHAN', // "channel" (0 red, 1 green, 2 blue), "be:value"
    kSetGrid = 'GRID',    // "be:value" (0 or 1); without it the grid toggles
    kReset = 'RSET',
    kAlert = 'ALRT',
    kShowState = 'SHOW', // to the control panel: "rgb", "grid" (bool)
};

BWindow* MakePalette(BWindow* drawing);
BWindow* MakeControlPanel(BWindow* drawing);
