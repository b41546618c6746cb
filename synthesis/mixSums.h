// The renderer's mix for a caller that keeps a destination's exact sums itself (the live
// re-mix): the contributions of some clipped grains are summed as a render sums them, and each
// chunk's exact sums are handed over instead of being clamped into a destination. Since a
// frame is the exact sum of its grains' integer contributions, a keeper can take out the
// sums of grains that changed as they were and add them as they are, and clamp the result
// into the destination: the same bytes as a render of the whole pattern.
#pragma once

#include <algorithm>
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

// Counts into *clipped the exact sums of frames frames (lr: left then right of each) beyond
// 16 bits, and raises *peak to the largest magnitude among them.
template <typename V> void CountBeyond16(const V* lr, int32 frames, int64* clipped, int64* peak) {
    int64 beyond = 0, most = *peak;
    for (int32 i = 0; i < 2 * frames; ++i) {
        const int64 v = lr[i];
        beyond += v < -32768 || v > 32767;
        most = std::max(most, v < 0 ? -v : v);
    }
    *clipped += beyond;
    *peak = most;
}

// The exact sums of frames frames, clamped into 16-bit channels.
template <typename V> void Clamp16(const V* lr, int32 frames, int16* left, int16* right) {
    for (int32 i = 0; i < frames; ++i) {
        left[i] = int16(std::clamp<int64>(lr[2 * i], -32768, 32767));
        right[i] = int16(std::clamp<int64>(lr[2 * i + 1], -32768, 32767));
    }
}
