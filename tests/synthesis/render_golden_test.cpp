// Renders recorded before the mix loop was rewritten: every later renderer must give the
// same bytes for these patterns, on any number of threads and on every instruction set.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include "bench/cloud.h"
#include "grains.h"
#include "referenceMix.h"
#include "synthesis/granularRenderer.h"
#include "synthesis/patternFile.h"
#include "synthesis/table.h"

namespace {

// Raw generator bits only: the distributions of the standard library differ between
// library versions, the generator does not.
std::vector<int16> NoiseSource(int32 n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<int16> s(size_t(n), 0);
    for (int16& v : s)
        v = int16(uint16(rng() >> 16));
    return s;
}

uint64 Fnv(const Stereo& out) {
    uint64 h = 1469598103934665603ull;
    for (const std::vector<int16>* channel : {&out.l, &out.r})
        for (int16 v : *channel)
            for (int b = 0; b < 2; ++b) {
                h ^= uint8(uint16(v) >> (8 * b));
                h *= 1099511628211ull;
            }
    return h;
}

float Unit(std::mt19937& rng) {
    return float(rng() >> 8) * 0x1p-24f;
}

// Grains partly outside the unit square, loud, long, reversed, windowed and not.
void Hostile(table& t, int n, unsigned seed) {
    std::mt19937 rng(seed);
    for (int i = 0; i < n; ++i) {
        float x = Unit(rng) * 1.1f - 0.05f, y = Unit(rng);
        float len = i % 50 == 0 ? Unit(rng) : 0.0005f + 0.01f * Unit(rng);
        float slope = (Unit(rng) - 0.5f) * 8.0f;
        Seg g{x, y, x + len, y + slope * len};
        g.volume = i % 97 == 0 ? 40.0f : Unit(rng) * 1.5f;
        g.pan = i % 89 == 0 ? -3.0f : Unit(rng);
        g.windowed = Unit(rng) < 0.8f ? uint8(1 + i % 3) : 0;
        Append(t, g);
    }
}

// Steps that split a unit in the last place exactly in half, positions that cross powers
// of two, sub-sample and very steep grains, grains along the edges of both sounds.
void Shapes(table& t) {
    const Seg shapes[] = {
        {0, 0, 1, 1},
        {0, 1, 1, 0, 0.9f, 0.2f, 1},
        {0.1f, 0.2499f, 0.9f, 0.2501f, 1.0f, 0.7f},
        {0.0f, 0.0f, 0.0005f, 1.0f, 0.8f, 0.4f, 1},
        {0.3f, 0.5f, 0.7f, 0.0f, 1.1f, 0.5f},
        {0.0f, 0.0f, 0.5f, 0.000011f, 1.0f, 0.5f, 1},
        {0.5f, 1.0f, 1.0f, 0.9f, 1.0f, 0.9f},
        {0.25f, 0.125f, 0.75f, 0.375f, 1.0f, 0.5f, 1},
        {0.2f, 0.0625f, 0.6f, 0.5625f, 0.5f, 0.1f},
    };
    for (const Seg& s : shapes)
        Append(t, s);
}

struct Golden {
    const char* name;
    int32 sourceFrames, destFrames;
    void (*fill)(table&);
    uint64 hash;
};

void CloudOfBench(table& t) {
    std::mt19937 rng(11);
    MakeCloud(t, 3000, 44100, 20 * 44100, 5 * 44100, rng);
}

void ExamplePattern(table& t) {
    std::ifstream in(POUDRELLE_EXAMPLES "/patterns/cloud.pattern", std::ios::binary);
    std::vector<uint8> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(DecodePattern(bytes.data(), bytes.size(), t), B_OK);
}

void HostileGrains(table& t) {
    Hostile(t, 2000, 5);
}

const Golden kGolden[] = {
    {"example cloud", 3 * 44100, 10 * 44100, ExamplePattern, 0x49400c5c9f59e4b8ull},
    {"benchmark cloud", 5 * 44100, 20 * 44100, CloudOfBench, 0x458bb8e66244fa1aull},
    {"hostile grains", 2 * 44100, 6 * 44100, HostileGrains, 0x1e7f7e8e548374a5ull},
    {"shapes", 4 * 44100 + 17, 3 * 44100 + 5, Shapes, 0x3b2dcfcff63ca57full},
    {"shapes, short sounds", 1000, 777, Shapes, 0xe6faa341f72fe052ull},
};

} // namespace

// On every frame loop the processor has, forced in turn.
TEST(RenderGolden, SameBytesAsRecorded) {
    const struct {
        MixInstructions isa;
        const char* name;
    } loops[] = {{MixInstructions::Portable, "portable"},
                 {MixInstructions::Sse2, "SSE2"},
                 {MixInstructions::Avx2, "AVX2"},
                 {MixInstructions::Bmi2, "one frame, BMI2"},
                 {MixInstructions::Avx512, "AVX-512"}};
    for (const auto& loop : loops) {
        if (!ChooseMixInstructions(loop.isa)) {
            std::printf("no %s loop on this processor\n", loop.name);
            continue;
        }
        for (const Golden& g : kGolden) {
            const std::vector<int16> source = NoiseSource(g.sourceFrames, 3);
            for (int threads : {1, 2, 3, 0}) {
                table t;
                g.fill(t);
                Stereo out(g.destFrames, 77);
                RenderGrains(t, source.data(), g.sourceFrames, out.l.data(), out.r.data(),
                             g.destFrames, threads);
                EXPECT_EQ(Fnv(out), g.hash) << loop.name << ", " << g.name << ", " << threads
                                            << " threads: 0x" << std::hex << Fnv(out);
            }
        }
    }
    ChooseMixInstructions(MixInstructions::Best);
}
