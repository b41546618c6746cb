// Renders a grain pattern from a mono source into a stereo destination.
//
// Every grain copies a stretch of the source into a stretch of the destination, reading at a
// constant step per destination frame without interpolation, with a linear pan law and,
// when windowed, a Gaussian window. Each destination sample is the exact sum of all grain
// contributions clamped once to 16 bits, so the result does not depend on grain order or
// on the number of threads: the same inputs give the same bytes on every machine.
#pragma once

#include <atomic>

#include "support/SupportDefs.h"

class table;

// How far a render has come, for another thread to show: the totals are set before mixing
// starts, the counts grow as chunks are mixed.
struct RenderProgress {
    std::atomic<int32> grains{0}, totalGrains{0};           // grains mixed to their end
    std::atomic<int64> grainFrames{0}, totalGrainFrames{0}; // frames of grains mixed
};

struct RenderStats {
    int32 grains = 0;      // grains that wrote at least one frame
    int64 grainFrames = 0; // destination frames written, summed over those grains
    int threads = 1;       // threads that mixed
};

// Clips the pattern (table::Clip, for good: the pattern keeps the clipped grains and loses
// its selection), then overwrites all destFrames frames of destL and destR with the mix of
// the grains over the sourceFrames samples of source. Grains with a non-finite coordinate,
// volume or pan are left out; a source of no samples gives silence.
//
// threads: how many threads may mix, 0 for one per core; small renders use one.
//
// Any thread. The table's lock is taken only to clip and copy the grains, so other threads
// may edit the pattern during the mix; call without holding it, or the editor waits for the
// whole render. The caller keeps both sounds locked for the call, in the order of the kit's
// support/LockOrder.h.
RenderStats RenderGrains(table& grains, const int16* source, int32 sourceFrames, int16* destL,
                         int16* destR, int32 destFrames, int threads = 0,
                         RenderProgress* progress = nullptr);

// The 8192 values of the Gaussian window: exp(-((i - 4096) / 2048)^2) as float.
const float* GaussianWindow();
