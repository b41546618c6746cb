#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <thread>

#include "grains.h"
#include "referenceMix.h"
#include "synthesis/granularRenderer.h"
#include "synthesis/table.h"

namespace {

std::vector<int16> RandomSource(int32 n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-32768, 32767);
    std::vector<int16> s(static_cast<size_t>(n));
    for (int16& v : s)
        v = int16(d(rng));
    return s;
}

Stereo Render(table& t, const std::vector<int16>& src, int32 destFrames, int threads = 0,
              RenderStats* stats = nullptr) {
    Stereo out(destFrames, 1234); // the render must overwrite whatever was there
    RenderStats st = RenderGrains(t, src.data(), int32(src.size()), out.l.data(), out.r.data(),
                                  destFrames, threads);
    if (stats) *stats = st;
    return out;
}

Stereo Render(const std::vector<Seg>& grains, const std::vector<int16>& src, int32 destFrames,
              int threads = 0) {
    table t;
    Fill(t, grains);
    return Render(t, src, destFrames, threads);
}

// A random pattern partly outside the unit square, with reversed, windowed, loud and long
// grains among mostly short ones.
std::vector<Seg> RandomPattern(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<Seg> out;
    for (int i = 0; i < n; ++i) {
        float x = u(rng) * 1.1f - 0.05f, y = u(rng);
        float len = i % 50 == 0 ? u(rng) : 0.0005f + 0.01f * u(rng);
        float slope = (u(rng) - 0.5f) * 8.0f;
        Seg g{x, y, x + len, y + slope * len};
        g.volume = i % 97 == 0 ? 40.0f : u(rng) * 1.5f;
        g.pan = u(rng);
        g.windowed = u(rng) < 0.8f ? uint8(1 + i % 3) : 0;
        out.push_back(g);
    }
    return out;
}

// Runs body once on every frame loop the processor has, each forced in turn.
template <typename F> void OnEveryLoop(F body) {
    for (MixInstructions isa :
         {MixInstructions::Portable, MixInstructions::Sse2, MixInstructions::Avx2,
          MixInstructions::Bmi2, MixInstructions::Avx512}) {
        if (!ChooseMixInstructions(isa)) continue;
        SCOPED_TRACE(int(isa));
        body(isa);
    }
    ChooseMixInstructions(MixInstructions::Best);
}

std::vector<Seg> Clipped(const std::vector<Seg>& grains) {
    table t;
    Fill(t, grains);
    t.Clip();
    return Grains(t);
}

} // namespace

// The window against values worked out by hand (e^-4, e^-1/4, e^-1, ...), its symmetry about
// the middle and its shape: rising to 1 at the middle, falling after.
TEST(Render, GaussianWindowValues) {
    const float* g = GaussianWindow();
    struct Point {
        int index;
        double value;
    };
    const Point known[] = {{0, 0.018315638888734},
                           {1024, 0.105399224561864},
                           {2048, 0.367879441171442},
                           {3072, 0.778800783071405},
                           {4096, 1.0},
                           {5120, 0.778800783071405},
                           {6144, 0.367879441171442},
                           {7168, 0.105399224561864}};
    for (const Point& p : known)
        EXPECT_NEAR(g[p.index], p.value, 1e-6) << p.index;
    for (int d = 1; d < 4096; ++d)
        ASSERT_EQ(g[4096 - d], g[4096 + d]) << d;
    for (int i = 1; i <= 4096; ++i)
        ASSERT_GT(g[i], g[i - 1]) << i;
    for (int i = 4097; i < 8192; ++i)
        ASSERT_LT(g[i], g[i - 1]) << i;
}

// The cases of a single grain over equal 44100-frame sounds, frame by frame.
TEST(Render, SingleGrainCases) {
    const int32 n = 44100;
    std::vector<int16> s = RandomSource(n, 1);
    s[0] = -32768; // full scale at both ends, read first forwards and backwards
    s[1] = 32767;
    s[size_t(n) - 1] = -32768;
    s[size_t(n) - 2] = 32767;
    auto frames = [&](auto sample) { // sample(i) for frames 0 .. 44098, frame 44099 silent
        std::vector<int16> v(static_cast<size_t>(n), 0);
        for (int32 i = 0; i < n - 1; ++i)
            v[size_t(i)] = int16(sample(i));
        return v;
    };
    const std::vector<int16> silence(static_cast<size_t>(n), 0);
    const std::vector<int16> half = frames([&](int32 i) { return int32(0.5 * s[size_t(i)]); });
    const std::vector<int16> whole = frames([&](int32 i) { return s[size_t(i)]; });
    const std::vector<int16> backwards = frames([&](int32 i) { return s[size_t(n - 1 - i)]; });
    // s0 = 22049, s1 = 44099, d0 = 0, d1 = 22049: frames 0 .. 22048 at step 22050 / 22049.
    std::vector<int16> secondHalf = silence;
    double r = 22049;
    for (int32 i = 0; i < 22049; ++i, r += 22050.0 / 22049.0)
        secondHalf[size_t(i)] = s[size_t(int32(r))];
    struct Case {
        const char* name;
        Seg grain;
        const std::vector<int16>& left;
        const std::vector<int16>& right;
    } cases[] = {
        {"diagonal, centred", {0, 0, 1, 1, 1.0f, 0.5f}, half, half},
        {"pan 0: all left", {0, 0, 1, 1, 1.0f, 0.0f}, whole, silence},
        {"pan 1: all right", {0, 0, 1, 1, 1.0f, 1.0f}, silence, whole},
        {"falling grain reads backwards", {0, 1, 1, 0, 1.0f, 0.0f}, backwards, silence},
        {"second half of the source", {0, 0.5f, 0.5f, 1, 1.0f, 0.0f}, secondHalf, silence},
    };
    for (const Case& c : cases) {
        Stereo out = Render({c.grain}, s, n);
        for (int32 i = 0; i < n; ++i) {
            ASSERT_EQ(out.l[size_t(i)], c.left[size_t(i)]) << c.name << ": left, frame " << i;
            ASSERT_EQ(out.r[size_t(i)], c.right[size_t(i)]) << c.name << ": right, frame " << i;
        }
    }
}

// Exact sums clamped once: overlapping loud grains give full scale, never a wrapped value,
// whatever their order. Over an even and an odd number of frames: the mix takes frames in
// pairs and the odd one on its own, in the 32-bit and in the 64-bit accumulator, on every
// frame loop.
TEST(Render, OverlapsSumExactlyAndClampOnce) {
    OnEveryLoop([](MixInstructions) {
        for (const int32 n : {1001, 1002, 1005}) {
            SCOPED_TRACE(n);
            std::vector<int16> src(size_t(n), 20000);
            struct Case {
                std::vector<float> volumes; // one full-length grain each, pan 0
                int16 left;
            } cases[] = {
                {{1, 1}, 32767},     // 20000 + 20000
                {{-1, -1}, -32768},  // -20000 - 20000
                {{1, 1, -1}, 20000}, // crosses full scale and comes back
                {{-1, 1, 1}, 20000},
                {{0.5f, 0.5f}, 20000}, // fits: the plain sum
                {{1e30f, -1e30f}, -1}, // clamped to 32 bits each: 2^31 - 1 - 2^31
                {{1e30f, 1e30f, -1e30f}, 32767},
                {{0.00004f}, 0},
                // Each fits in 32 bits, their sum does not: still exact.
                {{30000, 30000, 30000, 30000}, 32767},
                {{30000, 30000, 30000, 30000, -30000, -30000, -30000, -30000},
                 0}, // below 1: vanishes
            };
            for (const Case& c : cases) {
                std::vector<Seg> grains;
                for (float v : c.volumes)
                    grains.push_back({0, 0, 1, 1, v, 0.0f});
                Stereo out = Render(grains, src, n);
                for (int32 i = 0; i < n - 1; ++i)
                    ASSERT_EQ(out.l[size_t(i)], c.left) << "frame " << i << ", " << c.volumes.size()
                                                        << " grains, first volume " << c.volumes[0];
                EXPECT_EQ(out.l[size_t(n - 1)], 0);
                for (int16 v : out.r)
                    ASSERT_EQ(v, 0);
            }
        }
    });
}

TEST(Render, WindowedGrainIsFadedAtItsStartAndWholeInItsMiddle) {
    const int32 n = 44100;
    std::vector<int16> src(size_t(n), 10000);
    Seg g{0.25f, 0.1f, 0.75f, 0.9f, 1.0f, 0.0f, 1};
    Stereo out = Render({g}, src, n);
    int32 d0 = int32(double(0.25f) * (n - 1)), d1 = int32(double(0.75f) * (n - 1));
    EXPECT_EQ(out.l[size_t(d0 - 1)], 0);
    EXPECT_EQ(out.l[size_t(d0)], int32(double(GaussianWindow()[0]) * 10000)); // 183
    EXPECT_EQ(out.l[size_t(d0)], 183);
    EXPECT_EQ(out.l[size_t(d0 + (d1 - d0) / 2)], 10000);
    EXPECT_LT(out.l[size_t(d1 - 1)], 200);
    EXPECT_EQ(out.l[size_t(d1)], 0);
    g.windowed = 200; // any non-zero byte means windowed
    EXPECT_EQ(Render({g}, src, n), out);
}

TEST(Render, ClipsThePatternForGood) {
    const std::vector<int16> s = RandomSource(44100, 2);
    table t;
    Append(t, {-0.5f, 0, 0.5f, 1, 1.0f, 0.5f});
    Stereo out = Render(t, s, 44100);
    std::vector<Seg> after = Grains(t);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].x0, 0.0f);
    EXPECT_EQ(after[0].y0, 0.5f);
    EXPECT_EQ(after[0].x1, 0.5f);
    EXPECT_EQ(after[0].y1, 1.0f);
    EXPECT_EQ(t.Selection(), nullptr);
    EXPECT_EQ(out, Render({{0, 0.5f, 0.5f, 1, 1.0f, 0.5f}}, s, 44100));
}

TEST(Render, DegenerateSizesGiveSilence) {
    const std::vector<Seg> grain = {{0, 0, 1, 1, 1.0f, 0.5f}};
    struct Case {
        int32 sourceFrames, destFrames;
    } cases[] = {{0, 1000}, {1000, 0}, {1000, 1}, {0, 0}};
    for (const Case& c : cases) {
        std::vector<int16> src(size_t(c.sourceFrames), 30000);
        Stereo out = Render(grain, src, c.destFrames);
        for (size_t i = 0; i < out.l.size(); ++i) {
            ASSERT_EQ(out.l[i], 0) << c.sourceFrames << " " << c.destFrames;
            ASSERT_EQ(out.r[i], 0);
        }
    }
    // One source sample is read for every frame.
    Stereo one = Render(grain, {std::vector<int16>{-30000}}, 100);
    EXPECT_EQ(one.l[0], -15000);
    EXPECT_EQ(one.l[98], -15000);
    EXPECT_EQ(one.l[99], 0);
}

TEST(Render, EmptyPatternOverwritesWithSilence) {
    table t;
    Stereo out = Render(t, RandomSource(100, 3), 50000);
    for (size_t i = 0; i < out.l.size(); ++i) {
        ASSERT_EQ(out.l[i], 0);
        ASSERT_EQ(out.r[i], 0);
    }
}

// Non-finite grains are left out; huge gains and pans far outside 0..1 saturate. Runs under
// UndefinedBehaviorSanitizer in CI.
TEST(Render, HostileGrainsRenderWithoutUndefinedBehaviour) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max();
    const std::vector<int16> s = RandomSource(5000, 4);
    const Seg good{0.1f, 0.1f, 0.9f, 0.9f, 0.7f, 0.3f, 1};
    const Stereo alone = Render({good}, s, 20000);
    const std::vector<Seg> dropped = {
        {nan, 0, 1, 1},          {0, nan, 1, 1},           {0, 0, nan, 1},
        {0, 0, 1, nan},          {0, 0, 1, 1, nan, 0.5f},  {0, 0, 1, 1, 1, nan},
        {0, 0, 1, 1, inf, 0.5f}, {0, 0, 1, 1, -inf, 0.5f}, {0, 0, 1, 1, 1, inf},
        {-inf, 0, inf, 1},       {0, inf, 1, 1},
    };
    for (const Seg& h : dropped)
        EXPECT_EQ(Render({good, h}, s, 20000), alone);

    const std::vector<Seg> loud = {
        {0, 0, 1, 1, 1e30f, 0.5f}, {0, 0, 1, 1, -1e30f, 0.5f, 1}, {0, 0, 1, 1, 1, -5},
        {0, 0, 1, 1, big, big},    {0, 1, 1, 0, -big, -big, 1},   {0, 0, 1, 1, big, 1e-30f},
    };
    for (const Seg& h : loud) {
        Stereo out = Render({h}, s, 20000);
        Stereo ref = ReferenceMix(Clipped({h}), s, 20000);
        EXPECT_EQ(out, ref) << h.volume << " " << h.pan;
    }
    // pan -5: left gain 6, right gain -5, clamped to full scale.
    Stereo pan = Render({{0, 0, 1, 1, 1, -5}}, {std::vector<int16>(100, 10000)}, 100);
    EXPECT_EQ(pan.l[0], 32767);
    EXPECT_EQ(pan.r[0], -32768);
}

// The same bytes for any number of threads and on every instruction set, equal to the
// frame-by-frame mix; sources of one and two samples read at their ends too.
TEST(Render, ThreadCountDoesNotChangeTheResult) {
    const int32 nd = 44100 * 6;
    const std::vector<Seg> pattern = RandomPattern(3000, 6);
    for (int32 ns : {44100 * 2, 2, 1}) {
        const std::vector<int16> s = RandomSource(ns, 5);
        const Stereo ref = ReferenceMix(Clipped(pattern), s, nd);
        OnEveryLoop([&](MixInstructions isa) {
            for (int threads : {1, 2, 3, 8}) {
                table t;
                Fill(t, pattern);
                RenderStats stats;
                Stereo out = Render(t, s, nd, threads, &stats);
                EXPECT_EQ(stats.threads, threads);
                EXPECT_GT(stats.grains, 2500);
                ASSERT_TRUE(out == ref) << threads << " threads, set " << int(isa) << ", " << ns;
            }
        });
    }
}

// A render smaller than the threads asked for: however it shares the work out, the one
// grain is mixed once, as the reference mix has it.
TEST(Render, SmallRendersMixEachGrainOnce) {
    const std::vector<Seg> pattern = {{0, 0, 1, 1}};
    const std::vector<int16> s = RandomSource(1000, 7);
    table t;
    Fill(t, pattern);
    RenderStats stats;
    Stereo out = Render(t, s, 44100, 8, &stats);
    EXPECT_GE(stats.threads, 1);
    EXPECT_LE(stats.threads, 8);
    EXPECT_EQ(stats.grains, 1);
    EXPECT_TRUE(out == ReferenceMix(Clipped(pattern), s, 44100));
}

// Clip counts and the peak against the exact sums of the plain mix, on one and on several
// threads; below full scale nothing is counted.
TEST(Render, CountsTheSamplesBeyondFullScale) {
    const std::vector<int16> s = RandomSource(44100, 8);
    struct Case {
        const char* name;
        std::vector<Seg> grains;
    } cases[] = {
        {"quiet", {{0, 0, 1, 1, 0.5f, 0.5f}}},
        {"loud overlaps", RandomPattern(2000, 9)},
        {"one grain past 32 bits", {{0, 0, 1, 1, 1e30f, 0.5f}, {0.2f, 0, 0.4f, 1, 1, 0.3f}}},
    };
    for (const Case& c : cases) {
        const std::vector<Seg> clipped = Clipped(c.grains);
        const Sums sums = ReferenceSums(clipped, s, 88200);
        int64 clippedSamples = 0, peak = 0;
        for (const std::vector<int64>* ch : {&sums.l, &sums.r})
            for (int64 v : *ch) {
                clippedSamples += v < -32768 || v > 32767;
                peak = std::max(peak, v < 0 ? -v : v);
            }
        for (int threads : {1, 3}) {
            table t;
            Fill(t, c.grains);
            RenderStats stats;
            Stereo out = Render(t, s, 88200, threads, &stats);
            EXPECT_EQ(stats.clippedSamples, clippedSamples) << c.name << ", " << threads;
            EXPECT_EQ(stats.peak, peak) << c.name << ", " << threads;
            EXPECT_EQ(stats.scale, 1.0);
            EXPECT_FALSE(stats.cancelled);
            EXPECT_TRUE(out == ReferenceMix(clipped, s, 88200)) << c.name;
        }
    }
}

// With headroom every exact sum is scaled by 32767 / peak and truncated toward zero, so the
// mix keeps its shape; a mix within full scale is left as it is.
TEST(Render, HeadroomScalesTheWholeMixByItsPeak) {
    const std::vector<int16> s = RandomSource(44100, 10);
    for (const std::vector<Seg>& grains :
         {RandomPattern(2000, 11), std::vector<Seg>{{0, 0, 1, 1, 0.9f, 0.5f}}}) {
        const std::vector<Seg> clipped = Clipped(grains);
        const Sums sums = ReferenceSums(clipped, s, 88200);
        for (int threads : {1, 2, 0}) {
            table t;
            Fill(t, grains);
            Stereo out(88200, 99);
            RenderProgress progress;
            RenderStats stats = RenderGrains(t, s.data(), int32(s.size()), out.l.data(),
                                             out.r.data(), 88200, threads, &progress, true);
            EXPECT_EQ(progress.grainFrames.load(), progress.totalGrainFrames.load());
            EXPECT_EQ(progress.grains.load(), progress.totalGrains.load());
            if (stats.peak <= 32767) {
                EXPECT_EQ(stats.scale, 1.0);
                EXPECT_TRUE(out == ReferenceMix(clipped, s, 88200));
                continue;
            }
            EXPECT_GT(stats.clippedSamples, 0);
            EXPECT_DOUBLE_EQ(stats.scale, 32767.0 / double(stats.peak));
            bool reached = false;
            for (size_t i = 0; i < out.l.size(); ++i) {
                ASSERT_EQ(out.l[i], int16(__int128(sums.l[i]) * 32767 / stats.peak)) << i;
                ASSERT_EQ(out.r[i], int16(__int128(sums.r[i]) * 32767 / stats.peak)) << i;
                reached |= std::abs(out.l[i]) == 32767 || std::abs(out.r[i]) == 32767;
            }
            EXPECT_TRUE(reached) << "the peak lands on full scale";
        }
    }
}

// A cancel set before or during the render stops it early and says so.
TEST(Render, CancelStopsTheRender) {
    const std::vector<int16> s = RandomSource(44100 * 4, 12);
    const int32 nd = 44100 * 30;
    std::vector<Seg> long_;
    for (int i = 0; i < 400; ++i)
        long_.push_back({0, 0, 1, 1, 0.001f, 0.5f, uint8(i % 2)});
    for (bool during : {false, true}) {
        table t;
        Fill(t, long_);
        Stereo out(nd);
        RenderProgress progress;
        if (!during) progress.cancel = true;
        std::thread canceller([&] {
            if (!during) return;
            while (progress.grainFrames.load() == 0)
                std::this_thread::yield();
            progress.cancel = true;
        });
        RenderStats stats = RenderGrains(t, s.data(), int32(s.size()), out.l.data(), out.r.data(),
                                         nd, 2, &progress);
        canceller.join();
        EXPECT_TRUE(stats.cancelled) << during;
        EXPECT_LT(progress.grainFrames.load(), progress.totalGrainFrames.load()) << during;
    }
}

// A span gets the bytes a whole render gives those frames, leaves the others and the
// pattern alone, and counts the clips of its own frames.
TEST(Render, SpanEqualsTheSameFramesOfAWholeRender) {
    const std::vector<int16> s = RandomSource(44100 * 2, 13);
    const int32 nd = 44100 * 6;
    std::mt19937 rng(14);
    for (unsigned seed : {15u, 16u}) {
        const std::vector<Seg> pattern = RandomPattern(3000, seed);
        const Sums sums = ReferenceSums(Clipped(pattern), s, nd);
        const Stereo whole = ReferenceMix(Clipped(pattern), s, nd);
        table t;
        Fill(t, pattern);
        const std::vector<Seg> before = Grains(t);
        struct Span {
            int32 first, last;
        };
        std::vector<Span> spans = {{0, nd - 1},         {0, 0},       {nd - 1, nd - 1}, {-50, 10},
                                   {nd - 10, nd + 100}, {8191, 8192}, {100, 99}};
        std::uniform_int_distribution<int32> at(0, nd - 1), len(1, 44100);
        for (int i = 0; i < 8; ++i) {
            int32 a = at(rng);
            spans.push_back({a, a + len(rng)});
        }
        for (const Span& span : spans)
            for (int threads : {1, 2, 3, 0}) {
                Stereo out(nd, 4321);
                RenderStats stats = RenderSpan(t, s.data(), int32(s.size()), out.l.data(),
                                               out.r.data(), nd, span.first, span.last, threads);
                const int32 a = std::max(span.first, 0), b = std::min(span.last, nd - 1);
                int64 clipped = 0;
                for (int32 i = 0; i < nd; ++i) {
                    const bool inside = i >= a && i <= b;
                    ASSERT_EQ(out.l[size_t(i)], inside ? whole.l[size_t(i)] : 4321)
                        << span.first << ".." << span.last << ", frame " << i << ", " << threads
                        << " threads";
                    ASSERT_EQ(out.r[size_t(i)], inside ? whole.r[size_t(i)] : 4321);
                    if (inside)
                        clipped += (std::abs(sums.l[size_t(i)]) > 32767) +
                                   (std::abs(sums.r[size_t(i)]) > 32767) -
                                   (sums.l[size_t(i)] == -32768) - (sums.r[size_t(i)] == -32768);
                }
                EXPECT_EQ(stats.clippedSamples, clipped) << span.first << ".." << span.last;
            }
        const std::vector<Seg> after = Grains(t);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) // not clipped in place
            ASSERT_TRUE(after[i].x0 == before[i].x0 && after[i].y0 == before[i].y0 &&
                        after[i].x1 == before[i].x1 && after[i].y1 == before[i].y1)
                << i;
    }
}
