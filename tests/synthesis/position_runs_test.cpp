#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "synthesis/positionRuns.h"

namespace {

struct Chain {
    double start, step;
    int64 frames;
};

// Walks the chain one addition at a time and the runs beside it, each planned for at most
// limit steps; every value's bits and every integer part must agree. Returns how many frames
// came from runs.
int64 CompareWithChain(const Chain& c, const char* name, int64 limit = INT64_MAX) {
    double v = c.start, planned = c.start;
    int64 fromRuns = 0;
    for (int64 j = 0; j < c.frames;) {
        PositionRun run;
        if (!PlanRun(planned, c.step, &run, limit)) {
            EXPECT_EQ(std::bit_cast<uint64>(planned), std::bit_cast<uint64>(v)) << name << j;
            planned += c.step;
            v += c.step;
            ++j;
            continue;
        }
        EXPECT_LE(run.count, limit) << name;
        const int64 n = std::min(run.count, c.frames - j);
        for (int64 t = 0; t <= n; ++t, v += c.step) {
            const uint64 units = run.units + uint64(t * run.inc);
            if (double(units) * run.unit != v || int64(units >> run.shift) != int64(v)) {
                ADD_FAILURE() << name << ": frame " << j + t << " of start " << c.start << ", step "
                              << c.step << ": chain " << v << ", run " << double(units) * run.unit;
                return fromRuns;
            }
            if (t == n) break; // v is where the next run starts
        }
        planned = double(run.units + uint64(n * run.inc)) * run.unit;
        j += n;
        fromRuns += n;
    }
    return fromRuns;
}

double ChainAfter(double v, double step, int64 n) {
    for (int64 i = 0; i < n; ++i)
        v += step;
    return v;
}

} // namespace

// Positions of hand-picked chains: steps that split a unit exactly in half from an even and
// an odd count, crossings of powers of two both ways, a crossing of zero, steps far below a
// unit and above a whole binade.
TEST(PositionRuns, EqualTheChainOnEdgeCases) {
    const double tieStep = 1.0 + 0x1p-52;  // half a unit on [2, 4)
    const double longTie = 0.75 + 0x1p-33; // half a unit on [2^20, 2^21), a long way there
    const Chain chains[] = {
        {1048576.0, longTie, 100000},
        {1048576.0 + 0x1p-32, longTie, 100000},
        {2097000.0, -longTie, 100000},
        {2097000.0 + 0x1p-32, -longTie, 100000},
        {2.0, tieStep, 100000},
        {3.0 + 0x1p-51, tieStep, 100000},
        {2.0, -tieStep * 0.5, 10},
        {1023.9, 0.05, 20000},
        {1024.1, -0.05, 20000},
        {65535.75, 0.125, 100},
        {5.0, -0.7, 20},
        {0.0, 8192.0 / 441, 441},
        {0.0, 8192.0 / 2646000, 2646000},
        {0.0, 8192.0 / 3, 3},
        {1000.0, 0x1p-60, 1000},
        {12.0, 0.0, 50},
        {1.0, 3e9, 3},
        {0x1p-1000, 1e-300, 10},
    };
    int64 fromRuns = 0;
    for (const Chain& c : chains) {
        fromRuns += CompareWithChain(c, "edge case");
        // Held to a few steps, a run ends before the binade does, or reaches it exactly.
        for (int64 limit : {1, 7})
            CompareWithChain(c, "edge case, short runs", limit);
    }
    EXPECT_GT(fromRuns, 200000) << "most frames come from runs";
    for (const Chain& c : chains)
        for (int64 n : {int64(0), int64(1), c.frames / 3, c.frames})
            EXPECT_EQ(std::bit_cast<uint64>(Advance(c.start, c.step, n)),
                      std::bit_cast<uint64>(ChainAfter(c.start, c.step, n)))
                << c.start << " " << c.step << " " << n;
}

// The read and window chains of grains as the renderer forms them from whole end points:
// steep, shallow, backwards, reading less than a sample, along both ends of the source.
TEST(PositionRuns, EqualTheChainForGrainShapes) {
    struct Shape {
        int32 s0, s1, frames;
    };
    std::vector<Shape> shapes = {
        {0, 400000, 441},    {1000, 1010, 88200},
        {441000, 0, 441000}, {7, 8, 50000},
        {0, 22050, 22049},   {22049, 44099, 22049},
        {44099, 0, 44099},   {0, 1, 2646000},
        {1 << 20, 0, 12345}, {(1 << 20) - 3, (1 << 20) + 3, 99999},
        {5, 5, 1000},
    };
    std::mt19937 rng(3);
    std::uniform_int_distribution<int32> where(0, 1 << 22), length(1, 1 << 16);
    for (int i = 0; i < 300; ++i) {
        const int32 s0 = where(rng), frames = length(rng);
        const int32 s1 = std::clamp<int32>(
            s0 + int32(std::lround((double(rng()) / 4294967296.0 * 4 - 2) * frames)), 0, 1 << 22);
        shapes.push_back({s0, s1, frames});
    }
    for (const Shape& s : shapes) {
        const double step = double(s.s1 - s.s0) / double(s.frames);
        CompareWithChain({double(s.s0), step, s.frames}, "read");
        CompareWithChain({double(s.s0), step, s.frames}, "read, short runs", 100);
        CompareWithChain({0.0, 8192.0 / double(s.frames), s.frames}, "window");
    }
}
