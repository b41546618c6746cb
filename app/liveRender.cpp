#include "app/liveRender.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "audio/soundPlay.h"
#include "audio/soundWave.h"
#include "synthesis/mixSums.h"

namespace {

// Equal in every field the renderer reads.
bool SameSound(const grainNode& a, const grainNode& b) {
    return std::memcmp(&a.destStart, &b.destStart, 6 * sizeof(float)) == 0 &&
           (a.windowed != 0) == (b.windowed != 0);
}

// The fields the renderer reads, in an order to sort by: equal exactly when SameSound.
using soundKey = std::array<uint32, 7>;
soundKey KeyOf(const grainNode& g) {
    soundKey k;
    std::memcpy(k.data(), &g.destStart, 6 * sizeof(float));
    k[6] = g.windowed != 0;
    return k;
}

// Drops from gone and came each pair of grains that sound the same. The sums do not care in
// which order grains come, so a grain that only moved in the list, or that an in-order
// pairing lost track of (a clean-up both drops and cuts grains), is no change.
void CancelPairs(std::vector<grainNode>& gone, std::vector<grainNode>& came) {
    if (gone.empty() || came.empty()) return;
    auto sorted = [](const std::vector<grainNode>& v) {
        std::vector<std::pair<soundKey, size_t>> keys(v.size());
        for (size_t i = 0; i < v.size(); ++i)
            keys[i] = {KeyOf(v[i]), i};
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    const auto a = sorted(gone), b = sorted(came);
    std::vector<bool> dropA(gone.size()), dropB(came.size());
    size_t dropped = 0;
    for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i].first < b[j].first)
            ++i;
        else if (b[j].first < a[i].first)
            ++j;
        else {
            dropA[a[i++].second] = true;
            dropB[b[j++].second] = true;
            ++dropped;
        }
    }
    if (dropped == 0) return;
    auto compact = [](std::vector<grainNode>& v, const std::vector<bool>& drop) {
        size_t kept = 0;
        for (size_t i = 0; i < v.size(); ++i)
            if (!drop[i]) v[kept++] = v[i];
        v.resize(kept);
    };
    compact(gone, dropA);
    compact(came, dropB);
}

const int32 kSumChunk = 8192;
// A stretch whose bound stays below this keeps 32-bit sums, as the renderer's chunks do.
const int64 kNarrowBound = 2147483647 - 1024;

// A grain cut as a render cuts it, with where it writes.
struct placed {
    grainNode grain;
    int32 first, end;
    int64 peak;
};

// The clipped copies of grains that write frames, and the frames all of them write.
std::vector<placed> Place(const std::vector<grainNode>& grains, int32 sourceFrames, int32 frames) {
    std::vector<placed> out;
    for (const grainNode& g : grains) {
        placed p{g, 0, 0, 0};
        if (ClipGrain(&p.grain) &&
            GrainFrames(p.grain, sourceFrames, frames, &p.first, &p.end, &p.peak))
            out.push_back(p);
    }
    return out;
}

std::vector<grainNode> Grains(const std::vector<placed>& p) {
    std::vector<grainNode> out;
    out.reserve(p.size());
    for (const placed& g : p)
        out.push_back(g.grain);
    return out;
}

} // namespace

// The destination's exact sums, kSumChunk frames a stretch. A stretch keeps them in 32 bits,
// modulo 2^32, while its bound (the sum of the peaks of the grains writing there) says the
// exact sums fit: then the value modulo 2^32 is the sum, whatever the order of the additions
// and subtractions that made it. Beyond that bound it keeps 64 bits. A stretch no grain ever
// wrote has no storage: its sums are zero.
struct liveRender::exactSums final : sumsSink {
    struct stretch {
        std::vector<uint32> narrow;
        std::vector<int64> wide;
        int64 bound = 0;
        bool touched = false; // by the mix under way
    };
    std::vector<stretch> stretches;
    std::vector<std::pair<int32, int32>> stored; // frames the last Store wrote, in runs
    int32 frames = 0;
    int64 grainFrames = 0; // written by the grains the sums hold
    int sign = 1;          // of the mix under way

    void Reset(int32 n) {
        stretches.clear();
        stretches.resize(size_t((int64(n) + kSumChunk - 1) / kSumChunk));
        frames = n;
        grainFrames = 0;
    }
    int32 Length(size_t c) const {
        return int32(std::min<int64>(kSumChunk, int64(frames) - int64(c) * kSumChunk));
    }
    // A grain's peak in or out of the bounds of the stretches it writes, which it marks.
    void Bound(const placed& g, int s) {
        for (size_t c = size_t(g.first / kSumChunk); c <= size_t((g.end - 1) / kSumChunk); ++c) {
            stretches[c].bound += s * g.peak;
            stretches[c].touched = true;
        }
    }
    // Storage in the width its new bound asks, for each stretch the mix touches; done before
    // the mix, which may write from several threads.
    void Prepare() {
        for (size_t c = 0; c < stretches.size(); ++c) {
            stretch& t = stretches[c];
            if (!t.touched) continue;
            const size_t n = 2 * size_t(Length(c));
            if (t.bound >= kNarrowBound && t.wide.empty()) {
                // The sums so far fit 32 bits: their bound did.
                t.wide.assign(n, 0);
                for (size_t i = 0; i < t.narrow.size(); ++i)
                    t.wide[i] = int32(t.narrow[i]);
                t.narrow = {};
            } else if (t.wide.empty() && t.narrow.empty()) {
                t.narrow.assign(n, 0);
            }
        }
    }
    // After the mix: back to 32 bits where the bound now allows it.
    void Settle() {
        for (stretch& t : stretches) {
            if (!t.touched || t.wide.empty() || t.bound >= kNarrowBound) continue;
            t.narrow.resize(t.wide.size());
            for (size_t i = 0; i < t.wide.size(); ++i)
                t.narrow[i] = uint32(t.wide[i]);
            t.wide = {};
        }
    }
    template <typename V> void Add(int32 first, int32 n, const V* lr) {
        for (int32 f = first; f < first + n;) {
            stretch& t = stretches[size_t(f / kSumChunk)];
            const int32 at = f % kSumChunk;
            const int32 run = std::min(kSumChunk - at, first + n - f);
            const V* in = lr + 2 * (f - first);
            // An untouched stretch holds no frame a grain of this mix writes: its sums are 0.
            if (!t.wide.empty()) {
                int64* out = t.wide.data() + 2 * at;
                for (int32 i = 0; i < 2 * run; ++i)
                    out[i] += sign * int64(in[i]);
            } else if (!t.narrow.empty()) {
                uint32* out = t.narrow.data() + 2 * at;
                if (sign > 0)
                    for (int32 i = 0; i < 2 * run; ++i)
                        out[i] += uint32(in[i]);
                else
                    for (int32 i = 0; i < 2 * run; ++i)
                        out[i] -= uint32(in[i]);
            }
            f += run;
        }
    }
    void Take(int32 first, int32 n, const int32* lr) override { Add(first, n, lr); }
    void Take(int32 first, int32 n, const int64* lr) override { Add(first, n, lr); }
    // Clamps the sums of the touched stretches (every one when all) into the destination,
    // counting those beyond 16 bits, and unmarks them.
    void Store(int16* left, int16* right, bool all, RenderStats* stats) {
        stored.clear();
        for (size_t c = 0; c < stretches.size(); ++c) {
            stretch& t = stretches[c];
            if (!t.touched && !all) continue;
            t.touched = false;
            const int32 base = int32(c) * kSumChunk, n = Length(c);
            if (!stored.empty() && stored.back().second == base - 1)
                stored.back().second = base + n - 1;
            else
                stored.push_back({base, base + n - 1});
            if (!t.wide.empty())
                Clamp(t.wide.data(), n, left + base, right + base, stats);
            else if (!t.narrow.empty())
                Clamp(reinterpret_cast<const int32*>(t.narrow.data()), n, left + base, right + base,
                      stats);
            else {
                std::fill(left + base, left + base + n, int16(0));
                std::fill(right + base, right + base + n, int16(0));
            }
        }
    }
    // Whether the destination holds every sum clamped, as after a render of the same grains;
    // unmarks the stretches, as Store does.
    bool Holds(const int16* left, const int16* right) {
        bool same = true;
        for (size_t c = 0; c < stretches.size(); ++c) {
            stretch& t = stretches[c];
            t.touched = false;
            if (!same) continue;
            const int32 base = int32(c) * kSumChunk, n = Length(c);
            if (!t.wide.empty())
                same = Same(t.wide.data(), n, left + base, right + base);
            else if (!t.narrow.empty())
                same = Same(reinterpret_cast<const int32*>(t.narrow.data()), n, left + base,
                            right + base);
            else
                same = std::all_of(left + base, left + base + n, [](int16 v) { return v == 0; }) &&
                       std::all_of(right + base, right + base + n, [](int16 v) { return v == 0; });
        }
        return same;
    }
    template <typename V>
    static bool Same(const V* lr, int32 n, const int16* left, const int16* right) {
        for (int32 i = 0; i < n; ++i)
            if (left[i] != int16(std::clamp<int64>(lr[2 * i], -32768, 32767)) ||
                right[i] != int16(std::clamp<int64>(lr[2 * i + 1], -32768, 32767)))
                return false;
        return true;
    }
    template <typename V>
    static void Clamp(const V* lr, int32 n, int16* left, int16* right, RenderStats* stats) {
        CountBeyond16(lr, n, &stats->clippedSamples, &stats->peak);
        Clamp16(lr, n, left, right);
    }
};

liveRender::liveRender(table& pattern, soundWave& source, soundWave& destination, soundPlay& player)
    : fPattern(pattern), fSource(source), fDestination(destination), fPlayer(player),
      fSums(std::make_unique<exactSums>()), fWorker([this] { Run(); }) {}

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

void liveRender::Prepare() {
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (!fEnabled) return;
        fPrepare = true;
    }
    fWake.notify_one();
}

void liveRender::Flush() {
    std::unique_lock<std::mutex> guard(fLock);
    fIdle.wait(guard, [this] { return (!fPending && !fPrepare && !fBusy) || fQuit; });
}

uint64 liveRender::Mixes() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fMixes;
}

void liveRender::Run() {
    std::unique_lock<std::mutex> guard(fLock);
    for (;;) {
        fWake.wait(guard, [this] { return fPending || fPrepare || fQuit; });
        if (fQuit) break;
        // A change notice does what a preparation would, and more.
        const bool changed = fPending;
        fPending = fPrepare = false;
        fBusy = true;
        guard.unlock();
        Step(changed);
        guard.lock();
        fBusy = false;
        if (!fPending && !fPrepare) fIdle.notify_all();
    }
    fIdle.notify_all();
}

void liveRender::Step(bool changed) {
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
    // With the headroom every change mixes the whole destination: no sums to get ready.
    if (!changed && headroom) return;
    // Nothing heard, nothing mixed: the mirror stays as the destination is, so the next mix
    // takes in this change too.
    if (!fPlayer.IsPlaying(&fDestination)) return;
    if (fDestination.IsMono()) {
        // Making it stereo is a write a preparation must not make; the next change mixes whole.
        if (!changed) return;
        fDestination.ToStereo(); // as a render makes it
    }

    // The change count tells a notice that changed nothing without the copy.
    uint64 changes;
    bool copied = false;
    {
        table::Locker lock(fPattern);
        changes = fPattern.Changes();
        if (changes != fMirrorChanges || !fSumsValid) {
            fNow.clear();
            for (const grainNode* g = fPattern.Root(); g; g = g->next) {
                fNow.push_back(*g);
                fNow.back().next = nullptr;
            }
            copied = true;
        }
    }

    Mixed mixed;
    fDestination.pas_touche();
    fSource.pas_touche();
    const int32 frames = fDestination.Length();
    mixed.frames = frames;
    const bool known = fSumsValid && fDestinationFrames == frames &&
                       fDestinationRevision == fDestination.Revision() &&
                       fSourceRevision == fSource.Revision();
    bool mix = false;
    if (!changed) {
        // Ready ahead of the next change: the sums of the pattern as that change's re-mix
        // would find it, nothing written. Where the destination holds other bytes, the next
        // re-mix stores them all.
        if (!known) {
            if (copied) fMirror.swap(fNow);
            SumWhole(frames, threads);
            fStale = fSumsValid && !fSums->Holds(fDestination.SampleL(), fDestination.SampleR());
            fDestinationFrames = frames;
            fMirrorChanges = changes;
        }
    } else if (known && !headroom) {
        if (copied && Compare(fNow)) mix = MixChanges(frames, threads, &mixed);
        // A change the preparation took in already, or one that writes no frame.
        if (!mix && fStale) mix = StoreWhole(frames, &mixed);
    } else {
        if (copied) fMirror.swap(fNow);
        if (headroom) {
            mix = frames > 0;
            if (mix) mixed.stats = MixWithHeadroom(frames, threads);
            mixed.first = 0, mixed.last = frames - 1;
            fSumsValid = false; // the destination holds the scaled mix, not the sums
        } else {
            mix = MixWhole(frames, threads, &mixed);
        }
        fDestinationFrames = frames;
        mixed.whole = true;
    }
    if (changed) fMirrorChanges = changes;
    fDestinationRevision = fDestination.Revision();
    fSourceRevision = fSource.Revision();
    fSource.touche();
    fDestination.touche();
    if (!mix) return;

    // Only the stretches written: a change at each end need not refresh the middle.
    if (fSumsValid)
        for (const auto& [first, last] : fSums->stored)
            fPlayer.ReplayFrames(&fDestination, first, last);
    else
        fPlayer.ReplayFrames(&fDestination, mixed.first, mixed.last);
    {
        std::lock_guard<std::mutex> guard(fLock);
        ++fMixes;
    }
    if (onMixed) onMixed(mixed);
}

bool liveRender::Compare(std::vector<grainNode>& now) {
    const std::vector<grainNode>& was = fMirror;
    fGone.clear();
    fCame.clear();
    // The unchanged head and tail of the list, then, in the run between, grains paired in
    // order while they match: an unpaired grain was removed, added or changed. Whatever the
    // pairing, the mirror is the paired grains and the gone ones, now the paired and the
    // come ones.
    size_t na = was.size(), nb = now.size();
    size_t head = 0;
    while (head < na && head < nb && SameSound(was[head], now[head]))
        ++head;
    size_t tail = 0;
    while (tail < na - head && tail < nb - head &&
           SameSound(was[na - 1 - tail], now[nb - 1 - tail]))
        ++tail;
    const size_t endA = na - tail, endB = nb - tail;
    for (size_t i = head, j = head; i < endA || j < endB;) {
        if (i < endA && j < endB && SameSound(was[i], now[j])) {
            ++i, ++j;
            continue;
        }
        size_t leftA = endA - i, leftB = endB - j;
        if (leftA >= leftB && i < endA) fGone.push_back(was[i++]);
        if (leftB >= leftA && j < endB) fCame.push_back(now[j++]);
    }
    CancelPairs(fGone, fCame);
    fMirror.swap(now);
    return !fGone.empty() || !fCame.empty();
}

int32 liveRender::SumWhole(int32 frames, int threads) {
    fSums->Reset(frames);
    fSumsValid = frames > 0;
    if (frames <= 0) return 0;
    const std::vector<placed> all = Place(fMirror, fSource.Length(), frames);
    for (const placed& g : all) {
        fSums->Bound(g, 1);
        fSums->grainFrames += g.end - g.first;
    }
    fSums->Prepare();
    fSums->sign = 1;
    MixSums(Grains(all), fSource.SampleL(), fSource.Length(), frames, 0, frames, threads, *fSums);
    fSums->Settle();
    return int32(all.size());
}

bool liveRender::MixWhole(int32 frames, int threads, Mixed* mixed) {
    const int32 grains = SumWhole(frames, threads);
    if (!StoreWhole(frames, mixed)) return false;
    mixed->stats.grains = grains;
    return true;
}

bool liveRender::StoreWhole(int32 frames, Mixed* mixed) {
    if (frames <= 0) return false;
    fSums->Store(fDestination.SampleL(), fDestination.SampleR(), true, &mixed->stats);
    fStale = false;
    mixed->first = 0, mixed->last = frames - 1;
    return true;
}

bool liveRender::MixChanges(int32 frames, int threads, Mixed* mixed) {
    const int32 sourceFrames = fSource.Length();
    const std::vector<placed> gone = Place(fGone, sourceFrames, frames);
    const std::vector<placed> came = Place(fCame, sourceFrames, frames);
    if (gone.empty() && came.empty()) return false;
    int64 goneFrames = 0, cameFrames = 0;
    for (const placed& g : gone)
        goneFrames += g.end - g.first;
    for (const placed& g : came)
        cameFrames += g.end - g.first;
    // Taking out and adding back costs more than mixing what is there from nothing when most
    // of the pattern changed (a volume dragged for every grain).
    const int64 holds = fSums->grainFrames - goneFrames + cameFrames;
    if (goneFrames + cameFrames > holds) {
        mixed->whole = true;
        return MixWhole(frames, threads, mixed);
    }
    fSums->grainFrames = holds;
    int32 first = frames, end = 0;
    for (const placed& g : gone) {
        fSums->Bound(g, -1);
        first = std::min(first, g.first), end = std::max(end, g.end);
    }
    for (const placed& g : came) {
        fSums->Bound(g, 1);
        first = std::min(first, g.first), end = std::max(end, g.end);
    }
    fSums->Prepare();
    const int16* source = fSource.SampleL();
    fSums->sign = -1;
    MixSums(Grains(gone), source, sourceFrames, frames, first, end, threads, *fSums);
    fSums->sign = 1;
    MixSums(Grains(came), source, sourceFrames, frames, first, end, threads, *fSums);
    fSums->Settle();
    fSums->Store(fDestination.SampleL(), fDestination.SampleR(), fStale, &mixed->stats);
    mixed->stats.grains = int32(came.size());
    mixed->first = first, mixed->last = end - 1;
    if (fStale) mixed->first = 0, mixed->last = frames - 1;
    fStale = false;
    return true;
}

RenderStats liveRender::MixWithHeadroom(int32 frames, int threads) {
    // The scale depends on the whole mix: all of it, into scratch arrays from a copy of the
    // mirror (a render clips the table it is given), copied over.
    table copy;
    copy.Splice(0, 0, fMirror.data(), fMirror.size());
    fScratchL.assign(size_t(frames), 0);
    fScratchR.assign(size_t(frames), 0);
    RenderStats stats = RenderGrains(copy, fSource.SampleL(), fSource.Length(), fScratchL.data(),
                                     fScratchR.data(), frames, threads, nullptr, true);
    std::memcpy(fDestination.SampleL(), fScratchL.data(), size_t(frames) * sizeof(int16));
    std::memcpy(fDestination.SampleR(), fScratchR.data(), size_t(frames) * sizeof(int16));
    return stats;
}
