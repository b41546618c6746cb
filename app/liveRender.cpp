#include "app/liveRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/soundPlay.h"
#include "audio/soundWave.h"

namespace {

// Equal in every field the renderer reads.
bool SameSound(const grainNode& a, const grainNode& b) {
    return std::memcmp(&a.destStart, &b.destStart, 6 * sizeof(float)) == 0 &&
           (a.windowed != 0) == (b.windowed != 0);
}

// The destination frames a grain can write, clipped or not: clipping moves its end points
// inward along its line, so they stay within its horizontal extent. Two frames of margin for
// the rounding of the clipped coordinates. False when it writes none.
bool FramesOf(const grainNode& g, int32 destFrames, int32* first, int32* last) {
    if (destFrames < 2) return false;
    double a = g.destStart, b = g.destEnd;
    if (std::isnan(a) || std::isnan(b)) return false; // left out by the renderer
    if (!std::isfinite(a) || !std::isfinite(b)) {
        // Clipping an infinite end point can leave a finite grain anywhere.
        *first = 0, *last = destFrames - 1;
        return true;
    }
    const double n1 = double(destFrames) - 1;
    double lo = std::floor(std::min(a, b) * n1) - 2, hi = std::ceil(std::max(a, b) * n1) + 2;
    if (hi < 0 || lo > n1) return false;
    *first = int32(std::max(lo, 0.0));
    *last = int32(std::min(hi, n1));
    return true;
}

} // namespace

liveRender::liveRender(table& pattern, soundWave& source, soundWave& destination, soundPlay& player)
    : fPattern(pattern), fSource(source), fDestination(destination), fPlayer(player),
      fWorker([this] { Run(); }) {}

liveRender::~liveRender() {
    {
        std::lock_guard<std::mutex> guard(fLock);
        fQuit = true;
    }
    fWake.notify_all();
    fWorker.join();
}

void liveRender::SetEnabled(bool on) {
    std::lock_guard<std::mutex> guard(fLock);
    fEnabled = on;
}

bool liveRender::Enabled() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fEnabled;
}

void liveRender::SetHeadroom(bool on) {
    std::lock_guard<std::mutex> guard(fLock);
    fHeadroom = on;
}

void liveRender::SetThreads(int threads) {
    std::lock_guard<std::mutex> guard(fLock);
    fThreads = threads;
}

void liveRender::SetOnMixed(MixedFunc f) {
    std::lock_guard<std::mutex> guard(fLock);
    fOnMixed = std::move(f);
}

void liveRender::PatternChanged() {
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (!fEnabled) return;
        fPending = true;
    }
    fWake.notify_one();
}

void liveRender::Flush() {
    std::unique_lock<std::mutex> guard(fLock);
    fIdle.wait(guard, [this] { return (!fPending && !fBusy) || fQuit; });
}

uint64 liveRender::Mixes() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fMixes;
}

void liveRender::Run() {
    std::unique_lock<std::mutex> guard(fLock);
    for (;;) {
        fWake.wait(guard, [this] { return fPending || fQuit; });
        if (fQuit) break;
        fPending = false;
        fBusy = true;
        guard.unlock();
        Step();
        guard.lock();
        fBusy = false;
        if (!fPending) fIdle.notify_all();
    }
    fIdle.notify_all();
}

void liveRender::Step() {
    bool headroom;
    int threads;
    MixedFunc onMixed;
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (!fEnabled) return;
        headroom = fHeadroom;
        threads = fThreads;
        onMixed = fOnMixed;
    }
    // Nothing heard, nothing mixed: the mirror stays as the destination is, so the next mix
    // takes in this change too.
    if (!fPlayer.IsPlaying(&fDestination)) return;
    if (fDestination.IsMono()) fDestination.ToStereo(); // as a render makes it

    fNow.clear();
    {
        table::Locker lock(fPattern);
        for (const grainNode* g = fPattern.Root(); g; g = g->next) {
            fNow.push_back(*g);
            fNow.back().next = nullptr;
        }
    }

    Mixed mixed;
    fDestination.pas_touche();
    fSource.pas_touche();
    const int32 frames = fDestination.Length();
    mixed.frames = frames;
    const bool known = fDestinationFrames == frames &&
                       fDestinationRevision == fDestination.Revision() &&
                       fSourceRevision == fSource.Revision();
    bool mix;
    if (known && !headroom) {
        mix = Compare(fNow, frames, &mixed.first, &mixed.last);
    } else {
        mix = Adopt(fNow) && frames > 0;
        mixed.first = 0, mixed.last = frames - 1;
        fDestinationFrames = mix ? frames : -1;
    }
    if (mix) mixed.stats = Mix(mixed.first, mixed.last, headroom, threads);
    fDestinationRevision = fDestination.Revision();
    fSourceRevision = fSource.Revision();
    fSource.touche();
    fDestination.touche();
    if (!mix) return;

    fPlayer.ReplayFrames(&fDestination, mixed.first, mixed.last);
    {
        std::lock_guard<std::mutex> guard(fLock);
        ++fMixes;
    }
    if (onMixed) onMixed(mixed);
}

bool liveRender::Adopt(std::vector<grainNode>& now) {
    fMirror.swap(now);
    size_t had = 0;
    {
        table::Locker lock(fMirrorTable);
        for (const grainNode* g = fMirrorTable.Root(); g; g = g->next)
            ++had;
    }
    if (fMirrorTable.Splice(0, had, fMirror.data(), fMirror.size())) return true;
    fMirrorTable.Extermination();
    return false;
}

bool liveRender::Compare(std::vector<grainNode>& now, int32 frames, int32* first, int32* last) {
    const std::vector<grainNode>& was = fMirror;
    // The unchanged head and tail of the list, then, in the run between, grains paired in
    // order while they match: an unpaired grain was removed, added or changed.
    size_t na = was.size(), nb = now.size();
    size_t head = 0;
    while (head < na && head < nb && SameSound(was[head], now[head]))
        ++head;
    size_t tail = 0;
    while (tail < na - head && tail < nb - head &&
           SameSound(was[na - 1 - tail], now[nb - 1 - tail]))
        ++tail;
    const size_t endA = na - tail, endB = nb - tail;

    int32 lo = INT32_MAX, hi = -1;
    auto take = [&](const grainNode& g) {
        int32 f, l;
        if (!FramesOf(g, frames, &f, &l)) return;
        lo = std::min(lo, f);
        hi = std::max(hi, l);
    };
    for (size_t i = head, j = head; i < endA || j < endB;) {
        if (i < endA && j < endB && SameSound(was[i], now[j])) {
            ++i, ++j;
            continue;
        }
        size_t leftA = endA - i, leftB = endB - j;
        if (leftA >= leftB && i < endA) take(was[i++]);
        if (leftB >= leftA && j < endB) take(now[j++]);
    }

    // The mirror takes the run that differs, so it equals the pattern again.
    bool spliced = fMirrorTable.Splice(head, endA - head, now.data() + head, endB - head);
    fMirror.swap(now);
    if (!spliced) {
        fDestinationFrames = -1; // the next mix starts again from the whole pattern
        fMirrorTable.Extermination();
        fMirror.clear();
        return false;
    }
    if (hi < lo) return false;
    *first = lo, *last = hi;
    return true;
}

RenderStats liveRender::Mix(int32 first, int32 last, bool headroom, int threads) {
    const int32 frames = fDestination.Length();
    if (!headroom)
        return RenderSpan(fMirrorTable, fSource.SampleL(), fSource.Length(), fDestination.SampleL(),
                          fDestination.SampleR(), frames, first, last);
    // The scale depends on the whole mix: all of it, into scratch arrays from a copy of the
    // mirror (a render clips the table it is given), copied over.
    table copy;
    copy.Splice(0, 0, fMirror.data(), fMirror.size());
    fScratchL.assign(size_t(frames), 0);
    fScratchR.assign(size_t(frames), 0);
    RenderStats stats = RenderGrains(copy, fSource.SampleL(), fSource.Length(), fScratchL.data(),
                                     fScratchR.data(), frames, threads, nullptr, true);
    size_t n = size_t(last - first + 1);
    std::memcpy(fDestination.SampleL() + first, fScratchL.data() + first, n * sizeof(int16));
    std::memcpy(fDestination.SampleR() + first, fScratchR.data() + first, n * sizeof(int16));
    return stats;
}
