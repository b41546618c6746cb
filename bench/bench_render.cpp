// The renderer on a large pattern: a 60 s destination, a 10 s source, 100 000 grains of
// 10-200 ms, 80 % of them windowed. Reports grain-frames per second (destination frames
// written by all grains, divided by the wall-clock time) on one thread and on every core.
// On a 60 s destination the pattern's minimum extent (0.0004) is 24 ms, so the clean-up
// before every render drops the shorter grains, about 7 % of them: "grains" counts the rest.
#include <benchmark/benchmark.h>

#include <random>
#include <thread>
#include <vector>

#include "bench/cloud.h"
#include "synthesis/granularRenderer.h"

namespace {

const int32 kRate = 44100;
const int32 kDestFrames = 60 * kRate;
const int32 kSourceFrames = 10 * kRate;
const int kGrains = 100000;

struct Scene {
    std::vector<int16> source, left, right;
    table pattern;

    Scene() : source(kSourceFrames), left(kDestFrames), right(kDestFrames) {
        std::mt19937 rng(2024);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int16& s : source)
            s = int16(u(rng) * 65535.0 - 32768.0);
        MakeCloud(pattern, kGrains, kRate, kDestFrames, kSourceFrames, rng);
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_Render(benchmark::State& state) {
    Scene& scene = TheScene();
    const int threads = int(state.range(0));
    if (!ChooseMixInstructions(MixInstructions(state.range(1)))) {
        state.SkipWithError("the processor lacks that instruction set");
        return;
    }
    RenderStats stats;
    int64 frames = 0;
    for (auto _ : state) {
        stats = RenderGrains(scene.pattern, scene.source.data(), kSourceFrames, scene.left.data(),
                             scene.right.data(), kDestFrames, threads);
        frames += stats.grainFrames;
        benchmark::DoNotOptimize(scene.left.data());
    }
    state.counters["grain_frames_per_s"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["grains"] = stats.grains;
    state.counters["threads"] = stats.threads;
}

// RenderSpan of half a second at places strewn over the destination, on one thread, as the
// live re-mix asks for while a grain is drawn.
void BM_Span(benchmark::State& state) {
    Scene& scene = TheScene();
    RenderGrains(scene.pattern, scene.source.data(), kSourceFrames, scene.left.data(),
                 scene.right.data(), kDestFrames, 0); // clipped once, as the editor has it
    std::mt19937 rng(5);
    std::uniform_int_distribution<int32> at(0, kDestFrames - kRate / 2);
    int64 frames = 0;
    for (auto _ : state) {
        const int32 first = at(rng);
        RenderStats stats =
            RenderSpan(scene.pattern, scene.source.data(), kSourceFrames, scene.left.data(),
                       scene.right.data(), kDestFrames, first, first + kRate / 2 - 1, 1);
        frames += stats.grainFrames;
    }
    state.counters["grain_frames_per_s"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_Span)->UseRealTime()->Unit(benchmark::kMillisecond);

// Arguments: threads (0 for one per core), then the frame loop (MixInstructions: 0 the best
// there is, 1 portable, 2 SSE2, 3 AVX2, 4 one frame with BMI2, 5 AVX-512).
BENCHMARK(BM_Render)
    ->ArgNames({"threads", "isa"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({1, 3})
    ->Args({1, 4})
    ->Args({1, 5})
    ->Args({2, 0})
    ->Args({0, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
