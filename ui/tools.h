// The nine tools, in the palette's order. The numbers are the ones the palette's buttons,
// the cursors' and the buttons' resources (ids 0 to 8) and the keys 1 to 9 stand for.
#pragma once

#include "support/SupportDefs.h"

enum Tool : int32 {
    kSelectTool = 0,
    kStampTool,
    kLineTool,
    kSprayTool,
    kEraserTool,
    kZoomInTool,
    kZoomOutTool,
    kPlayTool,
    kStopTool,
    kToolCount
};

// A tool of the palette, in 0 .. 8.
constexpr bool IsTool(int32 tool) {
    return tool >= kSelectTool && tool < kToolCount;
}
// The tools that add or remove grains: choosing one drops the selection.
constexpr bool DrawsGrains(int32 tool) {
    return tool >= kStampTool && tool <= kEraserTool;
}
