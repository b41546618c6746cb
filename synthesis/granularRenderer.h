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
// starts, the counts grow as chunks are mixed. Setting cancel from another thread stops the
// render within a few milliseconds.
struct RenderProgress {
    std::atomic<int32> grains{0}, totalGrains{0};           // grains mixed to their end
    std::atomic<int64> grainFrames{0}, totalGrainFrames{0}; // frames of grains mixed
    std::atomic<bool> cancel{false};
};

struct RenderStats {
    int32 grains = 0;      // grains that wrote at least one frame
    int64 grainFrames = 0; // destination frames written, summed over those grains
    int threads = 1;       // threads that mixed
    // Destination samples (left and right counted apart) whose exact sum lay outside 16 bits.
    int64 clippedSamples = 0;
    int64 peak = 0;         // the largest magnitude of an exact sum
    double scale = 1.0;     // the factor the headroom applied, 1 for none
    bool cancelled = false; // stopped through RenderProgress::cancel: the output is unfinished
};

// Clips the pattern (table::Clip, for good: the pattern keeps the clipped grains and loses
// its selection), then overwrites all destFrames frames of destL and destR with the mix of
// the grains over the sourceFrames samples of source. Grains with a non-finite coordinate,
// volume or pan are left out; a source of no samples gives silence.
//
// threads: how many threads may mix, 0 for one per core; small renders use one.
//
// headroom: when an exact sum lies beyond 16 bits, the whole mix is scaled by 32767 / peak
// (each sum times 32767 divided by the peak, truncated toward zero) instead of clamping the
// sums that do not fit. That takes a second pass over the grains.
//
// When cancelled, the destination holds unfinished frames: a caller that must keep the last
// sound renders into a scratch buffer.
//
// Any thread. The table's lock is taken only to clip and copy the grains, so other threads
// may edit the pattern during the mix; call without holding it, or the editor waits for the
// whole render. The caller keeps both sounds locked for the call, in the order of the kit's
// support/LockOrder.h.
RenderStats RenderGrains(table& grains, const int16* source, int32 sourceFrames, int16* destL,
                         int16* destR, int32 destFrames, int threads = 0,
                         RenderProgress* progress = nullptr, bool headroom = false);

// Mixes again only destination frames firstFrame .. lastFrame (both included, held to the
// destination), from every grain that covers one of them; the other frames are left as they
// are. The grains are clipped as RenderGrains clips them, on a copy: the pattern is not
// changed. The frames get the bytes a whole RenderGrains of the same pattern gives them
// (without headroom); the clip counts and the peak are those of the span. Any thread; the
// table's lock is taken only to copy the grains.
RenderStats RenderSpan(const table& grains, const int16* source, int32 sourceFrames, int16* destL,
                       int16* destR, int32 destFrames, int32 firstFrame, int32 lastFrame,
                       int threads = 0);

// The frame loops there are: one frame at a time in plain C++ (Portable, and Bmi2: the same
// compiled for x86-64 processors with AVX2 and BMI2), two frames per instruction in SSE2,
// four in AVX2 and eight in AVX-512 (x86-64, the last two where the processor has them).
// They give the same bytes; renders use the fastest there is (Best) unless a test or a
// benchmark chooses another.
enum class MixInstructions { Best, Portable, Sse2, Avx2, Bmi2, Avx512 };

// For the renders that start after the call, from any thread; false, and nothing changed,
// when the processor lacks that set.
bool ChooseMixInstructions(MixInstructions which);

// The 8192 values of the Gaussian window: exp(-((i - 4096) / 2048)^2) as float.
const float* GaussianWindow();
