// The renderer benchmarks' pattern: grains of 10-200 ms strewn over a destination, played
// at 0.5 to 2 times their speed forwards or backwards, 80 % of them windowed.
#pragma once

#include <random>

#include "synthesis/table.h"
#include "tests/synthesis/grains.h"

inline void MakeCloud(table& pattern, int grains, int32 rate, int32 destFrames, int32 sourceFrames,
                      std::mt19937& rng) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    table::Locker lock(pattern);
    for (int i = 0; i < grains; ++i) {
        double seconds = 0.010 + 0.190 * u(rng);
        double width = seconds * rate / (destFrames - 1);
        double speed = (0.5 + 1.5 * u(rng)) * (u(rng) < 0.5 ? -1 : 1);
        double height = speed * seconds * rate / (sourceFrames - 1);
        double x = u(rng) * (1 - width);
        double y = height > 0 ? u(rng) * (1 - height) : -height + u(rng) * (1 + height);
        Seg g{float(x), float(y), float(x + width), float(y + height)};
        g.volume = float(0.2 + 0.8 * u(rng));
        g.pan = float(u(rng));
        g.windowed = u(rng) < 0.8 ? 1 : 0;
        Append(pattern, g);
    }
}
