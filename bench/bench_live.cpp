// The live re-mix's latency: from the notice at the end of a pass to the new samples in the
// destination and in the player's copy (what PatternChanged then Flush take), on a 60 s
// destination with a 10 s source and 100 000 grains of 10-200 ms, while it loops on SDL's
// dummy output. One grain of 0.5 s changes its volume: a 0.5 s span, mixed on one thread
// and on two; after a full render the first change mixes the whole 60 s, on two threads.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "app/liveRender.h"
#include "audio/soundPlay.h"
#include "audio/soundWave.h"
#include "backends/Backends.h"
#include "bench/cloud.h"

namespace {

const int32 kRate = 44100;
const int32 kDestFrames = 60 * kRate;
const int32 kSourceFrames = 10 * kRate;
const int kGrains = 100000;

struct Scene {
    soundWave source, destination;
    table pattern;
    soundPlay player;

    Scene() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        BPrivate::UseSdlSoundOutput();
        source.SetLockRank(kSourceSoundRank);
        destination.SetLockRank(kDestinationSoundRank);
        source.Set(kSourceFrames, kRate, true);
        destination.Set(kDestFrames, kRate, false);
        std::mt19937 rng(2024);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int32 i = 0; i < kSourceFrames; ++i)
            source.SampleL()[i] = int16(u(rng) * 65535.0 - 32768.0);
        MakeCloud(pattern, kGrains, kRate, kDestFrames, kSourceFrames, rng);
        // The grain the benchmark changes, last in the list: 0.5 s from 30 s on.
        const float w = 0.5f * kRate / (kDestFrames - 1);
        Append(pattern, {0.5f, 0.2f, 0.5f + w, 0.25f, 0.5f, 0.5f, 1});
        player.Play(&destination, 0);
    }
    ~Scene() { player.Stop(); }
    void Change(int i) {
        table::Locker lock(pattern);
        grainNode* last = pattern.Root();
        while (last->next)
            last = last->next;
        last->volume = i % 2 ? 0.5f : 0.7f;
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_LiveSpan(benchmark::State& state) {
    Scene& scene = TheScene();
    liveRender live(scene.pattern, scene.source, scene.destination, scene.player);
    live.SetThreads(int(state.range(0)));
    live.PatternChanged(); // the first mix takes in the whole pattern
    live.Flush();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Change(++i);
        state.ResumeTiming();
        live.PatternChanged();
        live.Flush();
    }
    state.counters["threads"] = double(state.range(0));
}
BENCHMARK(BM_LiveSpan)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LiveWhole(benchmark::State& state) {
    Scene& scene = TheScene();
    liveRender live(scene.pattern, scene.source, scene.destination, scene.player);
    live.SetThreads(int(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Change(++i);
        scene.destination.Revise(); // as a full render leaves it
        state.ResumeTiming();
        live.PatternChanged();
        live.Flush();
    }
    state.counters["threads"] = double(state.range(0));
}
BENCHMARK(BM_LiveWhole)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
