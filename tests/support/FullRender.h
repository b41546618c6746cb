// What "Render !" would make of a pattern, without touching it: a full render of a copy of
// its grains (which the render clips) into arrays of the given length.
#pragma once

#include <utility>
#include <vector>

#include "synthesis/granularRenderer.h"
#include "synthesis/table.h"

struct RenderedSound {
    std::vector<int16> left, right;
    bool operator==(const RenderedSound&) const = default;
};

inline RenderedSound FullRenderOf(table& pattern, const int16* source, int32 sourceFrames,
                                  int32 destFrames, bool headroom = false) {
    std::vector<grainNode> grains;
    {
        table::Locker lock(pattern);
        for (grainNode* g = pattern.Root(); g; g = g->next)
            grains.push_back(*g);
    }
    table copy;
    copy.Splice(0, 0, grains.data(), grains.size());
    RenderedSound out{std::vector<int16>(size_t(destFrames)),
                      std::vector<int16>(size_t(destFrames))};
    RenderGrains(copy, source, sourceFrames, out.left.data(), out.right.data(), destFrames, 0,
                 nullptr, headroom);
    return out;
}
