// The live re-mix's latency: from the notice at the end of a pass to the new samples in the
// destination and in the player's copy (what PatternChanged then Flush take), on a 60 s
// destination with a 10 s source and 100 000 grains of 10-200 ms, while it loops on SDL's
// dummy output. One grain of 0.5 s changes its volume: a 0.5 s span, mixed on one thread
// and on two; after a full render the first change mixes the whole 60 s, on two threads, unless
// the worker was told of the render and got its sums ready first: then it is a 0.5 s span. A
// group of 10 000 grains strewn over the sound moves by 20 ms, every grain's volume changes,
// and one grain at each end of the destination changes: changes that span the whole
// destination.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>

#include "app/liveRender.h"
#include "audio/soundPlay.h"
#include "audio/soundWave.h"
#include "backends/Backends.h"
#include "bench/cloud.h"
#include "synthesis/grainGroup.h"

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
        // The ends' grains, 50 ms each, ahead of it.
        const float e = 0.05f * kRate / (kDestFrames - 1);
        Append(pattern, {0.0f, 0.3f, e, 0.31f, 0.5f, 0.5f, 1});
        Append(pattern, {1.0f - e, 0.3f, 1.0f, 0.31f, 0.5f, 0.5f, 1});
        player.Play(&destination, 0);
    }
    ~Scene() { player.Stop(); }
    // The volume of the last grain, or of the two before it (the ends' grains), back and forth.
    void Change(bool ends = false) {
        table::Locker lock(pattern);
        grainNode* g = pattern.Root();
        size_t n = 0;
        for (grainNode* at = g; at; at = at->next)
            ++n;
        for (size_t k = 0; k + (ends ? 3 : 1) < n; ++k)
            g = g->next;
        for (int k = 0; k < (ends ? 2 : 1); ++k, g = g->next)
            g->volume = g->volume == 0.5f ? 0.7f : 0.5f;
        pattern.Touched();
    }
    // Every tenth grain of the cloud in the group, of those clear of the plane's ends, so
    // that a move back and forth is never cut short there.
    void PickGroup() {
        table::Locker lock(pattern);
        pattern.NotePicked();
        int k = 0;
        for (grainNode* g = pattern.Root(); g; g = g->next)
            g->picked = k++ % 10 == 0 && k < kGrains &&
                        std::min(g->destStart, g->destEnd) > 0.01f &&
                        std::max(g->destStart, g->destEnd) < 0.99f;
    }
};

// Mixes per iteration: 1 where every notice mixed, so a case cannot time notices that did
// nothing.
void Report(benchmark::State& state, const liveRender& live, uint64 before) {
    state.counters["threads"] = double(state.range(0));
    state.counters["mixes"] =
        benchmark::Counter(double(live.Mixes() - before), benchmark::Counter::kAvgIterations);
}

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
    const uint64 before = live.Mixes();
    for (auto _ : state) {
        state.PauseTiming();
        scene.Change();
        state.ResumeTiming();
        live.PatternChanged();
        live.Flush();
    }
    Report(state, live, before);
}
BENCHMARK(BM_LiveSpan)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LiveWhole(benchmark::State& state) {
    Scene& scene = TheScene();
    liveRender live(scene.pattern, scene.source, scene.destination, scene.player);
    live.SetThreads(int(state.range(0)));
    const uint64 before = live.Mixes();
    for (auto _ : state) {
        state.PauseTiming();
        scene.Change();
        scene.destination.Revise(); // as a full render leaves it
        state.ResumeTiming();
        live.PatternChanged();
        live.Flush();
    }
    Report(state, live, before);
}
BENCHMARK(BM_LiveWhole)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// As the editor does after "Render !": the worker is told, gets its sums ready (not timed),
// then the change comes. The `stored` counter is the share of mixes that stored every frame:
// 0 when each was the change's span only.
void BM_LiveAfterRenderReady(benchmark::State& state) {
    Scene& scene = TheScene();
    std::atomic<int64> everyFrame{0};
    liveRender live(scene.pattern, scene.source, scene.destination, scene.player);
    live.SetThreads(int(state.range(0)));
    live.SetOnMixed(
        [&](const liveRender::Mixed& m) { everyFrame += m.first == 0 && m.last == m.frames - 1; });
    live.PatternChanged(); // the destination a full render of the pattern
    live.Flush();
    everyFrame = 0;
    const uint64 before = live.Mixes();
    for (auto _ : state) {
        state.PauseTiming();
        scene.destination.Revise(); // as a full render of this pattern leaves it
        live.Prepare();
        live.Flush();
        scene.Change();
        state.ResumeTiming();
        live.PatternChanged();
        live.Flush();
    }
    Report(state, live, before);
    state.counters["stored"] =
        benchmark::Counter(double(everyFrame.load()), benchmark::Counter::kAvgIterations);
}
// Each preparation is a whole mix, not timed: a fixed count keeps the run short.
BENCHMARK(BM_LiveAfterRenderReady)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LiveGroupMove(benchmark::State& state) {
    Scene& scene = TheScene();
    scene.PickGroup();
    liveRender live(scene.pattern, scene.source, scene.destination, scene.player);
    live.SetThreads(int(state.range(0)));
    live.PatternChanged();
    live.Flush();
    const float dx = 0.02f * kRate / (kDestFrames - 1);
    int i = 0;
    const uint64 before = live.Mixes();
    for (auto _ : state) {
        state.PauseTiming();
        grainGroup::Move(scene.pattern, ++i % 2 ? dx : -dx, 0);
        state.ResumeTiming();
        live.PatternChanged();
        live.Flush();
    }
    scene.pattern.DropGroup();
    Report(state, live, before);
}
BENCHMARK(BM_LiveGroupMove)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every grain's volume changed, as a slider dragged with all grains in the group: mixed
// whole, which costs less than taking every grain out and adding it back.
void BM_LiveEveryGrain(benchmark::State& state) {
    Scene& scene = TheScene();
    {
        table::Locker lock(scene.pattern);
        scene.pattern.NotePicked();
        for (grainNode* g = scene.pattern.Root(); g; g = g->next)
            g->picked = 1;
    }
    liveRender live(scene.pattern, scene.source, scene.destination, scene.player);
    live.SetThreads(int(state.range(0)));
    live.PatternChanged();
    live.Flush();
    int i = 0;
    const uint64 before = live.Mixes();
    for (auto _ : state) {
        state.PauseTiming();
        grainGroup::AddVolume(scene.pattern, ++i % 2 ? -0.05f : 0.05f);
        state.ResumeTiming();
        live.PatternChanged();
        live.Flush();
    }
    scene.pattern.DropGroup();
    Report(state, live, before);
}
BENCHMARK(BM_LiveEveryGrain)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LiveEnds(benchmark::State& state) {
    Scene& scene = TheScene();
    liveRender live(scene.pattern, scene.source, scene.destination, scene.player);
    live.SetThreads(int(state.range(0)));
    live.PatternChanged();
    live.Flush();
    const uint64 before = live.Mixes();
    for (auto _ : state) {
        state.PauseTiming();
        scene.Change(true);
        state.ResumeTiming();
        live.PatternChanged();
        live.Flush();
    }
    Report(state, live, before);
}
BENCHMARK(BM_LiveEnds)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
