// Building and reading back grain tables in tests: the one way the suites make grains.
#pragma once

#include <vector>

#include "synthesis/table.h"

struct Seg {
    float x0, y0, x1, y1;
    float volume = 1.0f, pan = 0.5f;
    uint8 windowed = 0;
};

inline void Append(table& t, const Seg& s) {
    grainNode g{};
    g.destStart = s.x0;
    g.srcStart = s.y0;
    g.destEnd = s.x1;
    g.srcEnd = s.y1;
    g.volume = s.volume;
    g.pan = s.pan;
    g.windowed = s.windowed;
    t.AddGrain(g);
}

inline void Fill(table& t, const std::vector<Seg>& segs) {
    for (const Seg& s : segs)
        Append(t, s);
}

// The grains of the list in order, as segments.
inline std::vector<Seg> Grains(table& t) {
    table::Locker lock(t);
    std::vector<Seg> out;
    for (grainNode* g = t.Root(); g; g = g->next)
        out.push_back(
            {g->destStart, g->srcStart, g->destEnd, g->srcEnd, g->volume, g->pan, g->windowed});
    return out;
}

// Grains reached by walking the list from the head.
inline size_t Count(table& t) {
    table::Locker lock(t);
    size_t n = 0;
    for (grainNode* g = t.Root(); g; g = g->next)
        ++n;
    return n;
}
