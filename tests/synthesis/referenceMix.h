// The mix written out frame by frame in the simplest form, to check the renderer against:
// per grain the read and window positions accumulated in double, contributions truncated
// and summed exactly, one clamp to 16 bits at the end.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "grains.h"
#include "synthesis/granularRenderer.h"

struct Stereo {
    std::vector<int16> l, r;
    explicit Stereo(int32 n, int16 fill = 0) : l(size_t(n), fill), r(size_t(n), fill) {}
    bool operator==(const Stereo& o) const { return l == o.l && r == o.r; }
};

// The exact sums of a mix, before they are brought to 16 bits.
struct Sums {
    std::vector<int64> l, r;
};

// clipped: the pattern after table::Clip. Grains the renderer leaves out (a coordinate
// outside the unit square or not finite, a non-finite volume or pan) are skipped; a read
// index that rounding carries past an end of the source is held at that end.
inline Sums ReferenceSums(const std::vector<Seg>& clipped, const std::vector<int16>& src,
                          int32 nd) {
    const int32 ns = int32(src.size());
    std::vector<int64> l(size_t(std::max(nd, 0))), r(size_t(std::max(nd, 0)));
    auto inside = [](float v) { return v >= 0.0f && v <= 1.0f; };
    auto whole = [](double v) { return int64(std::clamp(v, -2147483648.0, 2147483647.0)); };
    for (const Seg& g : clipped) {
        if (ns <= 0 || !inside(g.x0) || !inside(g.y0) || !inside(g.x1) || !inside(g.y1) ||
            !std::isfinite(g.volume) || !std::isfinite(g.pan))
            continue;
        int32 s0 = int32(double(g.y0) * (ns - 1)), s1 = int32(double(g.y1) * (ns - 1));
        int32 d0 = int32(double(g.x0) * (nd - 1)), d1 = int32(double(g.x1) * (nd - 1));
        if (d1 <= d0) continue;
        double step = double(s1 - s0) / (d1 - d0), ws = 8192.0 / (d1 - d0);
        double pos = s0, w = 0;
        for (int32 i = d0; i < d1; ++i) {
            double s = src[size_t(std::clamp<int64>(int64(pos), 0, ns - 1))];
            double cl, cr;
            if (g.windowed) {
                double v = GaussianWindow()[int32(w)];
                cl = double(g.volume) * v * s * (1.0 - double(g.pan));
                cr = v * double(g.volume) * s * double(g.pan);
            } else {
                cl = double(g.volume) * s * (1.0 - double(g.pan));
                cr = double(g.volume) * s * double(g.pan);
            }
            l[size_t(i)] += whole(cl);
            r[size_t(i)] += whole(cr);
            pos += step;
            w += ws;
        }
    }
    return {l, r};
}

inline Stereo ReferenceMix(const std::vector<Seg>& clipped, const std::vector<int16>& src,
                           int32 nd) {
    Sums sums = ReferenceSums(clipped, src, nd);
    Stereo out(std::max(nd, 0));
    for (size_t i = 0; i < out.l.size(); ++i) {
        out.l[i] = int16(std::clamp<int64>(sums.l[i], -32768, 32767));
        out.r[i] = int16(std::clamp<int64>(sums.r[i], -32768, 32767));
    }
    return out;
}
