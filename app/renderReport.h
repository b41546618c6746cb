// What the status bar says after a render: how many samples clipped, or the headroom's scale.
#pragma once

#include <string>

#include "synthesis/granularRenderer.h"

// "Rendered: 556 832 samples clipped (12 %)" of the 2 x frames samples rendered, or
// "Rendered with headroom: scaled by 0.734"; empty when nothing clipped and nothing was
// scaled. Digits are grouped by three with a space.
std::string RenderReport(const RenderStats& stats, int32 frames);

// 1234567 as "1 234 567".
std::string GroupedDigits(int64 n);
