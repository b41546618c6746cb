// Keeps a looping destination in step with the pattern while it plays: after every change of
// the pattern, a worker re-mixes only the destination frames the changed grains wrote or now
// write, hands them to the player, and says which frames it mixed.
//
// What changed is found by comparing the pattern with the copy the destination was last
// mixed from: grains equal in what the renderer reads are the same contributions. The worker
// keeps the exact sums of every destination frame (synthesis/mixSums.h); for the grains that
// changed it takes out their contributions as they were and adds them as they are, and
// clamps only the frames they touch into the destination, so a change costs what its grains
// cost, not what they span, and never more than a whole mix. Since a frame is the exact sum
// of its grains' integer contributions, the destination then holds the same bytes as a full
// render of the pattern's clipped copy. The pattern itself is never clipped here. When something
// else wrote the destination (a full render, an import, a whole-sound command: its revision says
// so) or the source changed, the sums are not the destination's. Told so by Prepare, the worker
// builds them again from the pattern at once, writing nothing, and compares them with what the
// destination holds: after a full render of that pattern they match, and the next change costs
// only its span; where they do not (a whole-sound command, a new source, an edit meanwhile),
// the next re-mix stores every frame from them, still without mixing the whole. Untold, or with
// the headroom on, the next re-mix covers the whole destination.
//
// The sums are 32 bits a frame and channel, modulo 2^32, wherever the renderer's own bound
// on a stretch of frames says its exact sums fit 32 bits, and 64 bits where not: a 60 s
// destination keeps 21 MB of them.
//
// Notices that come while a mix runs are merged into one: there is one pending flag, never a
// queue. Nothing is mixed while live rendering is off or the destination is not the sound
// being played at its played length; a change made meanwhile is found by the next re-mix.
//
// Threads: PatternChanged, Prepare, SetEnabled, SetHeadroom and Flush from any thread; each waits
// only for the worker's own short mutex. The worker copies the pattern under the table's
// lock, then mixes under the destination's lock and the source's (in that order, as a
// render does), so it never writes while a full render does. The mixed callback runs on the
// worker with no lock held: it must not wait for a window (post to it instead).
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "synthesis/granularRenderer.h"
#include "synthesis/table.h"

class soundPlay;
class soundWave;

class liveRender {
public:
    struct Mixed {
        int32 first = 0, last = -1; // destination frames mixed, inclusive
        int32 frames = 0;           // the destination's length
        bool whole = false;         // mixed from the whole pattern, not from what changed
        RenderStats stats;          // of those frames
    };
    using MixedFunc = std::function<void(const Mixed&)>;

    // Everything given must outlive the worker.
    liveRender(table& pattern, soundWave& source, soundWave& destination, soundPlay& player);
    ~liveRender(); // ends the worker after the mix under way
    liveRender(const liveRender&) = delete;
    liveRender& operator=(const liveRender&) = delete;

    void SetEnabled(bool on); // on at construction
    bool Enabled() const;
    // Mixes with the renderer's headroom: the scale depends on the whole mix, so every change
    // re-mixes the whole destination.
    void SetHeadroom(bool on);
    // How many threads a mix may use, 0 (at construction) for one per core.
    void SetThreads(int threads);
    // Called after each mix, on the worker. Set before the first notice.
    void SetOnMixed(MixedFunc f);

    // The pattern may have changed. Never blocks for a mix.
    void PatternChanged();
    // Something else wrote the destination or the source, or the destination started to play:
    // while it plays (and live rendering is on, without the headroom) the worker gets its sums
    // ready for the next change. Nothing is written to the destination. Never blocks.
    void Prepare();
    // Waits until no notice is pending and no mix or preparation runs.
    void Flush();
    uint64 Mixes() const; // mixes done

private:
    void Run();
    void Step(bool changed);
    struct exactSums;
    // The grains of the mirror that now lacks go to fGone, those of now that the mirror lacks
    // to fCame, and now becomes the mirror; false when nothing the renderer reads changed.
    bool Compare(std::vector<grainNode>& now);
    // The sums of the whole mirror, none stored yet; how many grains write frames.
    int32 SumWhole(int32 frames, int threads);
    // The destination's sums and frames from the whole mirror; false with no frames.
    bool MixWhole(int32 frames, int threads, Mixed* mixed);
    // Every frame from the sums, as they are; false with no frames.
    bool StoreWhole(int32 frames, Mixed* mixed);
    // Takes out fGone and adds fCame, or mixes the whole mirror when that writes fewer
    // grain-frames; false when they write no frame.
    bool MixChanges(int32 frames, int threads, Mixed* mixed);
    RenderStats MixWithHeadroom(int32 frames, int threads);

    table& fPattern;
    soundWave& fSource;
    soundWave& fDestination;
    soundPlay& fPlayer;

    mutable std::mutex fLock; // guards what follows, up to fWorker
    std::condition_variable fWake, fIdle;
    bool fPending = false, fPrepare = false, fBusy = false, fQuit = false;
    bool fEnabled = true, fHeadroom = false;
    int fThreads = 0;
    MixedFunc fOnMixed;
    uint64 fMixes = 0;

    // The worker's alone: the pattern the destination was last mixed from and its change
    // count, what the sounds were then, and the exact sums (valid while fSumsValid). fStale:
    // the sums are right but the destination holds something else, so the next re-mix stores
    // every frame.
    std::vector<grainNode> fMirror, fNow, fGone, fCame;
    uint64 fMirrorChanges = ~uint64(0);
    uint32 fDestinationRevision = 0, fSourceRevision = 0;
    int32 fDestinationFrames = -1;
    bool fSumsValid = false, fStale = false;
    std::unique_ptr<exactSums> fSums;
    std::vector<int16> fScratchL, fScratchR;

    std::thread fWorker; // last: starts once the rest is built
};
