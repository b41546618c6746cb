// The renderer's mix for a caller that keeps a destination's exact sums itself (the live
// re-mix): the contributions of some clipped grains are summed as a render sums them, and each
// chunk's exact sums are handed over instead of being clamped into a destination. Since a
// frame is the exact sum of its grains' integer contributions, a keeper can take out the
// sums of grains that changed as they were and add them as they are, and clamp the result
// into the destination: the same bytes as a render of the whole pattern.
#pragma once

#include <vector>

#include "support/SupportDefs.h"
#include "synthesis/table.h"

// Takes the exact sums of consecutive frames: lr holds left then right of each frame.
// Several threads may call it at once, each for frames of its own.
class sumsSink {
public:
    virtual ~sumsSink() = default;
    virtual void Take(int32 firstFrame, int32 frames, const int32* lr) = 0;
    virtual void Take(int32 firstFrame, int32 frames, const int64* lr) = 0;
};

// Where a grain that ClipGrain has cut writes in a destination of destFrames frames, from a
// source of sourceFrames: frames *first .. *end - 1, none of its contributions beyond *peak in
// magnitude. False when it writes nothing (as a render leaves it out).
bool GrainFrames(const grainNode& clipped, int32 sourceFrames, int32 destFrames, int32* first,
                 int32* end, int64* peak);

// Mixes the clipped grains into frames firstFrame .. endFrame - 1 of a destination of
// destFrames frames and hands the sums of every stretch that any grain writes to sink; frames
// no grain writes are not handed over. threads as for RenderGrains.
void MixSums(const std::vector<grainNode>& clipped, const int16* source, int32 sourceFrames,
             int32 destFrames, int32 firstFrame, int32 endFrame, int threads, sumsSink& sink);
