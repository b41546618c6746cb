/*
 * Edits the picked grains of a table as one group: picking, moving, copying, pasting and changing
 * their values. The group is no separate list, only the picked flag on each node, so the work is
 * done by walking from Root() with the table locked. Code that sets flags calls NotePicked()
 * first, because CountUpTo trusts MayHavePicks() and skips the walk when that is false. Edits made
 * in place end with Touched(), while added grains go in through Splice and are then picked by
 * position. The lock must allow re-entry by its holder, as Duplicate calls LimitMove while holding
 * it.
 */
#include "synthesis/grainGroup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace grainGroup {

namespace {

// Edges count as inside. A box with left above right or top above bottom holds nothing, so corners
// must come ordered.
bool Inside(float x, float y, const Box& b) {
    return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom;
}

// The last picked grain of the list, or none.
grainNode* LastPicked(table& t) {
    grainNode* last = nullptr;
    for (grainNode* g = t.Root(); g; g = g->next)
        if (g->picked) last = g;
    return last;
}

// Takes no lock itself, so the caller must hold it. f must leave g linked, since g->next is read
// after f returns.
template <typename F> void EachPicked(table& t, F f) {
    for (grainNode* g = t.Root(); g; g = g->next)
        if (g->picked) f(*g);
}

// EachPicked for an f that changes the grains.
template <typename F> void EditPicked(table& t, F f) {
    EachPicked(t, f);
    t.Touched();
}

// The bounding box of the picked grains; false when there are none.
bool Bounds(table& t, Box* box) {
    bool any = false;
    EachPicked(t, [&](grainNode& g) {
        // A grain's end may lie before its start, as after Reverse, so the two are ordered first.
        float x0 = std::min(g.destStart, g.destEnd), x1 = std::max(g.destStart, g.destEnd);
        float y0 = std::min(g.srcStart, g.srcEnd), y1 = std::max(g.srcStart, g.srcEnd);
        // The caller's box may be uninitialised, so the first grain fills it before any min or max
        // reads it.
        if (!any) *box = {x0, y0, x1, y1};
        box->left = std::min(box->left, x0);
        box->right = std::max(box->right, x1);
        box->top = std::min(box->top, y0);
        box->bottom = std::max(box->bottom, y1);
        any = true;
    });
    return any;
}

// d limited so that [low + d, high + d] stays in [0, 1], or at least gets no further out.
float Limit(float d, float low, float high) {
    // With low 0.2 and high 0.9, d may run from -0.2 to 0.1, so 0.5 becomes 0.1. With high at 1.3
    // the upper limit is 0: the group can only move back. Including 0 in both limits also keeps
    // least <= most, which std::clamp requires.
    float least = std::min(0.0f, -low), most = std::max(0.0f, 1.0f - high);
    if (!std::isfinite(d)) return 0;
    return std::clamp(d, least, most);
}

void Shift(grainNode& g, float dx, float dy) {
    g.destStart += dx;
    g.destEnd += dx;
    g.srcStart += dy;
    g.srcEnd += dy;
}

// Moved in time so that it starts exactly at x.
void StartAt(grainNode& g, float x) {
    // The end moves first because it needs the old start.
    g.destEnd += x - g.destStart;
    g.destStart = x;
}

float Clamped(float v, float low, float high) {
    // std::clamp would pass a NaN through, so it is caught here.
    return std::isnan(v) ? low : std::clamp(v, low, high);
}

} // namespace

size_t Count(table& t) {
    return CountUpTo(t, SIZE_MAX);
}

size_t CountUpTo(table& t, size_t most) {
    table::Locker lock(t);
    if (!t.MayHavePicks()) return 0;
    size_t n = 0;
    // Stops at most, so asking whether there are at least two grains need not walk the whole list.
    for (grainNode* g = t.Root(); g && n < most; g = g->next)
        n += g->picked != 0;
    return n;
}

size_t PickInBox(table& t, Box box, bool add) {
    table::Locker lock(t);
    size_t n = 0;
    grainNode* last = nullptr;
    t.NotePicked();
    for (grainNode* g = t.Root(); g; g = g->next) {
        // Only the two ends are tested: a grain that crosses the box with both ends outside is not
        // hit.
        if (Inside(g->destStart, g->srcStart, box) || Inside(g->destEnd, g->srcEnd, box))
            g->picked = 1;
        else if (!add)
            g->picked = 0;
        // With add, this also counts grains picked earlier, so the result is the size of the whole
        // group.
        if (g->picked) {
            ++n;
            last = g;
        }
    }
    grainNode* selected = t.Selection();
    // When adding, a selection that is still picked stays; otherwise the last picked grain takes
    // over, or null if there is none.
    if (!add || !(selected && selected->picked)) t.SetSelection(last);
    return n;
}

void Toggle(table& t, grainNode* g) {
    table::Locker lock(t);
    if (!g) return;
    grainNode* selected = t.Selection();
    t.NotePicked();
    // The selected grain joins the group before g flips, so toggling a second grain leaves both
    // picked. If g is the selected grain itself, it is set here and then cleared below.
    if (selected) selected->picked = 1;
    g->picked = !g->picked;
    if (g->picked)
        t.SetSelection(g);
    else if (selected == g)
        t.SetSelection(LastPicked(t));
}

void PickAll(table& t) {
    table::Locker lock(t);
    t.NotePicked();
    for (grainNode* g = t.Root(); g; g = g->next)
        g->picked = 1;
    if (!t.Selection()) t.SetSelection(LastPicked(t));
}

void PickNone(table& t) {
    t.DeSelect();
}

void LimitMove(table& t, float* dx, float* dy) {
    table::Locker lock(t);
    Box box;
    if (!Bounds(t, &box)) {
        *dx = *dy = 0;
        return;
    }
    *dx = Limit(*dx, box.left, box.right);
    *dy = Limit(*dy, box.top, box.bottom);
}

bool Move(table& t, float dx, float dy) {
    // The pointers are to this call's own copies, so the caller does not learn how far the group
    // really went.
    return Move(t, &dx, &dy);
}

// One walk of the list: the group's grains and their bounds, then the moves on those alone.
bool Move(table& t, float* dx, float* dy) {
    table::Locker lock(t);
    // Collecting comes before any change, so running out of memory leaves every grain where it
    // was.
    std::vector<grainNode*> group;
    Box box = {};
    try {
        EachPicked(t, [&](grainNode& g) {
            float x0 = std::min(g.destStart, g.destEnd), x1 = std::max(g.destStart, g.destEnd);
            float y0 = std::min(g.srcStart, g.srcEnd), y1 = std::max(g.srcStart, g.srcEnd);
            if (group.empty()) box = {x0, y0, x1, y1};
            box = {std::min(box.left, x0), std::min(box.top, y0), std::max(box.right, x1),
                   std::max(box.bottom, y1)};
            group.push_back(&g);
        });
    } catch (const std::bad_alloc&) {
        *dx = *dy = 0;
        return false;
    }
    *dx = group.empty() ? 0 : Limit(*dx, box.left, box.right);
    *dy = group.empty() ? 0 : Limit(*dy, box.top, box.bottom);
    // False means nothing moved; otherwise dx and dy now hold the limited distances applied to the
    // whole group.
    if (*dx == 0 && *dy == 0) return false;
    for (grainNode* g : group)
        Shift(*g, *dx, *dy);
    t.Touched();
    return true;
}

size_t Duplicate(table& t, float dx, float dy) {
    table::Locker lock(t);
    LimitMove(t, &dx, &dy);
    std::vector<grainNode> copies;
    grainNode* selected = t.Selection();
    size_t selectedCopy = 0;
    try {
        EachPicked(t, [&](grainNode& g) {
            // The index the copy is about to get. If the selected grain is not picked this stays
            // 0, and the first copy becomes the selection.
            if (&g == selected) selectedCopy = copies.size();
            copies.push_back(g);
            Shift(copies.back(), dx, dy);
        });
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (copies.empty()) return 0;
    size_t count = 0;
    for (const grainNode* g = t.Root(); g; g = g->next)
        ++count;
    // Splice drops the group; the copies are picked again once they are in.
    if (!t.Splice(count, 0, copies.data(), copies.size())) return 0;
    size_t i = 0;
    t.NotePicked();
    for (grainNode* g = t.Root(); g; g = g->next, ++i) {
        // The copies were appended, so they start at index count: with count 5 and selectedCopy 1,
        // the node at 6 is selected.
        if (i < count) continue;
        g->picked = 1;
        if (i - count == selectedCopy) t.SetSelection(g);
    }
    return copies.size();
}

size_t Delete(table& t) {
    return t.RemovePicked();
}

std::vector<grainNode> Copy(table& t) {
    table::Locker lock(t);
    std::vector<grainNode> out;
    EachPicked(t, [&](grainNode& g) {
        out.push_back(g);
        // The copy must not point into the table's list, which may change once the lock is
        // released.
        out.back().next = nullptr;
        out.back().picked = 0;
    });
    return out;
}

bool Paste(table& t, const std::vector<grainNode>& grains, float x) {
    if (grains.empty()) return true;
    // The span covers both ends of every grain. A group from 0.4 to 0.6 pasted at x = 0.9 starts
    // at 0.8 and ends at 1; one wider than 1 starts at 0.
    float left = INFINITY, right = -INFINITY;
    for (const grainNode& g : grains) {
        left = std::min({left, g.destStart, g.destEnd});
        right = std::max({right, g.destStart, g.destEnd});
    }
    // At the pointer's time, moved back only as far as the plane's end asks.
    float at = std::max(0.0f, std::min(x, 1.0f - (right - left)));
    if (!std::isfinite(at)) at = 0;
    std::vector<grainNode> placed = grains;
    for (grainNode& g : placed)
        Shift(g, at - left, 0);
    table::Locker lock(t);
    size_t count = 0;
    for (const grainNode* g = t.Root(); g; g = g->next)
        ++count;
    if (!t.Splice(count, 0, placed.data(), placed.size())) return false;
    size_t i = 0;
    grainNode* last = nullptr;
    t.NotePicked();
    for (grainNode* g = t.Root(); g; g = g->next, ++i)
        if (i >= count) {
            g->picked = 1;
            last = g;
        }
    t.SetSelection(last);
    return true;
}

void AddVolume(table& t, float delta) {
    table::Locker lock(t);
    // Each grain is limited by itself, so differences can shrink at the limits: 0.9 and 0.5 raised
    // by 0.3 become 1.0 and 0.8.
    EditPicked(t, [&](grainNode& g) { g.volume = Clamped(g.volume + delta, 0.1f, 1.0f); });
}

void AddPan(table& t, float delta) {
    table::Locker lock(t);
    EditPicked(t, [&](grainNode& g) { g.pan = Clamped(g.pan + delta, 0.0f, 1.0f); });
}

void ScaleDuration(table& t, float factor) {
    table::Locker lock(t);
    if (!std::isfinite(factor) || factor < 0) return;
    EditPicked(t, [&](grainNode& g) {
        // Both spans scale by the same factor from their starts, so the ratio of source to time is
        // kept.
        g.destEnd = g.destStart + (g.destEnd - g.destStart) * factor;
        g.srcEnd = g.srcStart + (g.srcEnd - g.srcStart) * factor;
    });
}

void ScaleSpeed(table& t, float factor) {
    table::Locker lock(t);
    if (!std::isfinite(factor) || factor < 0) return;
    // Only the source span changes: factor 2 turns 0.2 to 0.3 into 0.2 to 0.4 over the same time.
    EditPicked(t, [&](grainNode& g) { g.srcEnd = g.srcStart + (g.srcEnd - g.srcStart) * factor; });
}

void Reverse(table& t) {
    table::Locker lock(t);
    EditPicked(t, [&](grainNode& g) { std::swap(g.srcStart, g.srcEnd); });
}

void AlignStart(table& t) {
    table::Locker lock(t);
    // Stays infinite when nothing is picked, but then no grain is visited to receive it.
    float first = INFINITY;
    EachPicked(t, [&](grainNode& g) { first = std::min(first, g.destStart); });
    EditPicked(t, [&](grainNode& g) { StartAt(g, first); });
}

void SpreadInTime(table& t) {
    table::Locker lock(t);
    std::vector<grainNode*> group;
    EachPicked(t, [&](grainNode& g) { group.push_back(&g); });
    // One grain would make the divisor below zero.
    if (group.size() < 2) return;
    // Sorts pointers only, leaving the list's order alone; grains with equal starts keep their
    // list order.
    std::stable_sort(group.begin(), group.end(), [](const grainNode* a, const grainNode* b) {
        return a->destStart < b->destStart;
    });
    const double first = group.front()->destStart, last = group.back()->destStart;
    const double step = (last - first) / double(group.size() - 1);
    // The first and last grains stay put. Starts of 0.1, 0.2 and 0.7 give a step of 0.3, so the
    // middle one moves to 0.4.
    for (size_t i = 1; i + 1 < group.size(); ++i) {
        StartAt(*group[i], float(first + step * double(i)));
    }
    t.Touched();
}

} // namespace grainGroup
