#include "synthesis/table.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Below this extent on either axis a grain renders nothing useful and cannot be hit.
const double kMinExtent = 0.0004;

bool Degenerate(const grainNode* g) {
    return std::fabs(double(g->destStart) - double(g->destEnd)) < kMinExtent ||
           std::fabs(double(g->srcStart) - double(g->srcEnd)) < kMinExtent;
}

// Moves the end point (a, b) along the line towards (pa, pb) until its first coordinate is
// `edge`: the other coordinate becomes pb + (pa - edge) / (pa - a) * (b - pb). Written with
// the partner point first, as each clipping step is.
float Along(float pa, float pb, float a, float b, double edge) {
    return float(double(pb) +
                 (double(pa) - edge) / (double(pa) - double(a)) * (double(b) - double(pb)));
}

// The four clipping steps of one axis, in order, each seeing what the previous one left.
// (s, t) is the start point and (e, f) the end point, with s and e on the clipped axis.
void ClipAxis(float& s, float& t, float& e, float& f) {
    if (s < 0) {
        t = Along(e, f, s, t, 0.0);
        s = 0;
    }
    if (s >= 1) {
        t = Along(e, f, s, t, 1.0);
        s = 1;
    }
    if (e < 0) {
        f = Along(s, t, e, f, 0.0);
        e = 0;
    }
    if (e >= 1) {
        f = Along(s, t, e, f, 1.0);
        e = 1;
    }
}

} // namespace

table::table() : fModel(new grainNode{}) {
    fModel->volume = 1.0f;
    fModel->pan = 0.5f;
    fModel->duration = 0.5f;
    fModel->ratio = 1.0f;
    fModel->windowed = 0;
}

table::~table() {
    Extermination();
    delete fModel;
}

grainNode* table::Root() {
    Locker lock(this);
    return fHead;
}

grainNode* table::Selection() {
    Locker lock(this);
    return fSelection;
}

grainNode* table::Modele() {
    Locker lock(this);
    return fModel;
}

bool table::AddNode() {
    Locker lock(this);
    grainNode* g = new (std::nothrow) grainNode{};
    if (!g) {
        fSelection = nullptr;
        return false;
    }
    if (fTail)
        fTail->next = g;
    else
        fHead = g;
    fTail = g;
    fSelection = g;
    Touched();
    return true;
}

bool table::AddGrain(const grainNode& g) {
    Locker lock(this);
    if (!AddNode()) return false;
    grainNode* next = fSelection->next;
    *fSelection = g;
    fSelection->next = next;
    Touched();
    return true;
}

grainNode table::ModelGrainAt(float x, float y, float length) {
    grainNode g{};
    g.destStart = x;
    g.srcStart = y;
    g.destEnd = x + length;
    g.srcEnd = length == 0 ? y : y + length * fModel->ratio;
    g.volume = fModel->volume;
    g.pan = fModel->pan;
    return g;
}

void table::RemoveSelection() {
    Locker lock(this);
    if (!fSelection) return;
    grainNode* prev = nullptr;
    grainNode* g = fHead;
    while (g && g != fSelection) {
        prev = g;
        g = g->next;
    }
    if (g) {
        (prev ? prev->next : fHead) = g->next;
        if (fTail == g) fTail = prev;
        delete g;
        Touched();
    }
    fSelection = nullptr;
}

void table::Extermination() {
    Locker lock(this);
    if (fHead) Touched();
    while (fHead) {
        grainNode* g = fHead;
        fHead = g->next;
        delete g;
    }
    fTail = nullptr;
    fSelection = nullptr;
}

void table::DeSelect() {
    Locker lock(this);
    fSelection = nullptr;
    DropGroup();
}

void table::DropGroup() {
    Locker lock(this);
    if (!fMayHavePicks) return;
    for (grainNode* g = fHead; g; g = g->next)
        g->picked = 0;
    fMayHavePicks = false;
}

void table::SetSelection(grainNode* g) {
    Locker lock(this);
    fSelection = g;
}

void table::Select(float x, float y) {
    Locker lock(this);
    if (!fHead) return;
    DropGroup();
    fSelection = Hit(x, y);
}

grainNode* table::Hit(float x, float y) {
    Locker lock(this);
    grainNode* hit = nullptr;
    double best = 0.01f;
    for (grainNode* g = fHead; g; g = g->next) {
        if (!(g->destStart < x && x < g->destEnd)) continue;
        if (!((g->srcStart < y && y < g->srcEnd) || (g->srcStart > y && y > g->srcEnd))) continue;
        // Double precision keeps steep grains (tiny x extent) from overflowing to inf/NaN.
        double m = (double(g->srcEnd) - g->srcStart) / (double(g->destEnd) - g->destStart);
        double c = g->srcStart - m * g->destStart;
        double r = m * x - y + c;
        double d2 = r * r / (m * m + 1);
        if (d2 < best) {
            hit = g;
            best = d2;
        }
    }
    return hit;
}

void table::Select(float x, float y, const shownPart& shown) {
    Locker lock(this);
    if (!fHead) return;
    DropGroup();
    fSelection = Hit(x, y, shown);
}

grainNode* table::Hit(float x, float y, const shownPart& shown) {
    if (shown.xFactor == 1 && shown.yFactor == 1) return Hit(x, y);
    Locker lock(this);
    // Distances are measured on the plane as the view shows it, each axis scaled by its
    // zoom, so the reach on the screen stays what it is at zoom 1.
    const double fx = shown.xFactor, fy = shown.yFactor;
    const double X = x * fx, Y = y * fy;
    const double left = shown.left, top = shown.top, right = left + 1 / fx, bottom = top + 1 / fy;
    grainNode* hit = nullptr;
    double best = 0.01f;
    for (grainNode* g = fHead; g; g = g->next) {
        if (!(g->destStart < x && x < g->destEnd)) continue;
        if (!((g->srcStart < y && y < g->srcEnd) || (g->srcStart > y && y > g->srcEnd))) continue;
        const double xs = g->destStart * fx, ys = g->srcStart * fy;
        const double dx = g->destEnd * fx - xs, dy = g->srcEnd * fy - ys;
        const double along = ((X - xs) * dx + (Y - ys) * dy) / (dx * dx + dy * dy);
        const double r = (X - xs) * dy - (Y - ys) * dx;
        const double d2 = r * r / (dx * dx + dy * dy);
        if (!(d2 < best)) continue;
        // The nearest point of the grain's line, back on the plane: it must be in sight.
        const double nx = (xs + along * dx) / fx, ny = (ys + along * dy) / fy;
        if (nx < left || nx > right || ny < top || ny > bottom) continue;
        hit = g;
        best = d2;
    }
    return hit;
}

size_t table::RemovePicked() {
    Locker lock(this);
    if (fSelection && fSelection->picked) fSelection = nullptr;
    return RemoveIf([](grainNode* g) { return g->picked != 0; });
}

// Removes, in one walk with a pointer to the link being examined, every grain for which
// doomed(grain) is true: the same grains go as when each is removed from the head again,
// without the quadratic walk.
template <typename F> size_t table::RemoveIf(F doomed) {
    size_t removed = 0;
    grainNode* last = nullptr;
    grainNode** link = &fHead;
    while (grainNode* g = *link) {
        if (doomed(g)) {
            *link = g->next;
            delete g;
            ++removed;
        } else {
            last = g;
            link = &g->next;
        }
    }
    fTail = last;
    if (removed) Touched();
    return removed;
}

void table::CleanUp() {
    Locker lock(this);
    DeSelect();
    RemoveIf(Degenerate);
}

// Clean-up, x pass, clean-up, y pass, clean-up. Grains are clipped one by one, each on its
// own, so taking every grain through all five steps in one walk removes and changes exactly
// what five walks over the list would.
void table::Clip() {
    Locker lock(this);
    DeSelect();
    if (fHead) Touched(); // cut grains change even when none goes
    RemoveIf([](grainNode* g) { return !ClipGrain(g); });
}

bool ClipGrain(grainNode* g) {
    if (Degenerate(g)) return false;
    ClipAxis(g->destStart, g->srcStart, g->destEnd, g->srcEnd);
    if (Degenerate(g)) return false;
    ClipAxis(g->srcStart, g->destStart, g->srcEnd, g->destEnd);
    return !Degenerate(g);
}

bool table::Splice(size_t first, size_t count, const grainNode* with, size_t n) {
    Locker lock(this);
    grainNode* before = nullptr; // the grain ahead of the run, none at the head
    grainNode** link = &fHead;
    for (size_t i = 0; i < first; ++i) {
        if (!*link) return false;
        before = *link;
        link = &before->next;
    }
    grainNode* after = *link;
    for (size_t i = 0; i < count; ++i) {
        if (!after) return false;
        after = after->next;
    }
    // The new run is made whole before the list is touched, so running out of memory
    // leaves it as it was.
    grainNode* runHead = nullptr;
    grainNode* runTail = nullptr;
    for (size_t i = 0; i < n; ++i) {
        grainNode* g = new (std::nothrow) grainNode(with[i]);
        if (!g) {
            while (runHead) {
                g = runHead;
                runHead = g->next;
                delete g;
            }
            return false;
        }
        g->next = nullptr;
        g->picked = 0;
        (runTail ? runTail->next : runHead) = g;
        runTail = g;
    }
    DeSelect();
    while (*link != after) {
        grainNode* doomed = *link;
        *link = doomed->next;
        delete doomed;
    }
    if (runHead) {
        *link = runHead;
        runTail->next = after;
    }
    if (!after) fTail = runTail ? runTail : before;
    Touched();
    return true;
}

void table::SelectAt(size_t index) {
    Locker lock(this);
    grainNode* g = fHead;
    for (; g && index > 0; --index)
        g = g->next;
    fSelection = g;
}

bool table::Derive(grainNode* g) {
    g->duration = g->destEnd - g->destStart;
    float ratio = (g->srcEnd - g->srcStart) / g->duration;
    if (!std::isfinite(ratio)) return false;
    g->ratio = ratio;
    return true;
}

bool table::DeriveSelection() {
    Locker lock(this);
    if (!fSelection) return true;
    Touched();
    return Derive(fSelection);
}

namespace {

// The bucket of an x range that starts at x (not a number), of n over the plane: what starts
// before the plane is in the first, what starts at or beyond its end in the last.
size_t BucketOf(double x, size_t n) {
    if (!(x > 0)) return 0;
    if (x >= 1) return n - 1;
    return std::min(size_t(x * double(n)), n - 1);
}

} // namespace

void table::BuildIndex() {
    // The grains in buckets by time, by counting: a sort would cost a few times more.
    std::vector<indexEntry> spare;
    spare.reserve(fIndex.size());
    for (const grainNode* g = fHead; g; g = g->next) {
        const float a = g->destStart, b = g->destEnd;
        // A grain with an x that is not a number keeps it through clipping: it renders nothing.
        if (std::isnan(a) || std::isnan(b)) continue;
        spare.push_back({std::min(a, b), std::max(a, b), g});
    }
    const size_t buckets = std::clamp<size_t>(spare.size() / kPerBucket, 1, kMostBuckets);
    fBucketStart.assign(buckets + 1, 0);
    fBucketReach.assign(buckets, -INFINITY);
    for (const indexEntry& e : spare) {
        const size_t b = BucketOf(e.from, buckets);
        ++fBucketStart[b + 1];
        fBucketReach[b] = std::max(fBucketReach[b], e.to);
    }
    for (size_t b = 0; b < buckets; ++b)
        fBucketStart[b + 1] += fBucketStart[b];
    fIndex.resize(spare.size());
    std::vector<uint32> at(fBucketStart.begin(), fBucketStart.end() - 1);
    for (const indexEntry& e : spare)
        fIndex[at[BucketOf(e.from, buckets)]++] = e;
    fIndexed = Changes();
}

void table::Covering(double from, double to, std::vector<grainNode>* out) {
    Locker lock(this);
    if (fIndexed != Changes()) BuildIndex();
    if (!(from <= to)) return;
    // Only buckets of grains that start by `to` can meet the span; of those, the ones whose
    // grains all end before `from` are passed over.
    const size_t last = BucketOf(to, fBucketReach.size());
    for (size_t b = 0; b <= last; ++b) {
        if (double(fBucketReach[b]) < from) continue;
        for (uint32 i = fBucketStart[b]; i < fBucketStart[b + 1]; ++i) {
            const indexEntry& e = fIndex[i];
            if (double(e.from) > to || double(e.to) < from) continue;
            out->push_back(*e.grain);
            out->back().next = nullptr;
        }
    }
}
