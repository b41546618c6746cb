// The pattern view at 1024 × 768 on one core: a whole frame (labels, grains, selection marks,
// grid, the copy to the screen) with 1 000, 10 000 and 100 000 grains of the render
// benchmark's cloud (10-200 ms grains in 60 s, so a few pixels each; 100 000 of them also
// strewn over memory), the same counts of long
// random lines as the worst case, and one pass of an end-point drag with 100 000 grains: the
// grain moved under the table's lock, the selection notice (the Properties window refreshed,
// a redraw asked of the main window) and the view's redraw.
//
// The group: one pass of a rubber band over the whole 100 000-grain cloud (every grain's end
// points tested, the group picked, the notice, the redraw with the group in the selection
// colour), and one pass of moving a group of 10 000 of them (moved under the table's lock,
// the notice, the redraw).
//
// The view draws into a bitmap standing in for its window, on the benchmark's thread; the
// window's own background paint is not counted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "app/granApp.h"
#include "app/liveRender.h"
#include "audio/soundWave.h"
#include "backends/headless/HeadlessDisplay.h"
#include "interface/Bitmap.h"
#include "synthesis/grainGroup.h"
#include "synthesis/table.h"
#include "ui/patternView.h"

namespace {

const int32 kRate = 44100;
const int32 kDestFrames = 60 * kRate;
const int32 kSourceFrames = 10 * kRate;

granApp& TheApp() {
    static granApp* app = [] {
        BPrivate::UseHeadlessDisplay();
        BPrivate::UseSdlSoundOutput();
        auto* a = new granApp(false);
        a->GetDestination()->Set(kDestFrames, kRate, false);
        a->GetSource()->Set(kSourceFrames, kRate, true);
        return a;
    }();
    return *app;
}

void AddGrain(table& t, double x0, double y0, double x1, double y1, double volume, double pan) {
    t.AddNode();
    grainNode* g = t.Selection();
    g->destStart = float(x0), g->srcStart = float(y0), g->destEnd = float(x1),
    g->srcEnd = float(y1);
    g->volume = float(volume), g->pan = float(pan), g->windowed = 1;
}

// The render benchmark's cloud: 10-200 ms at speeds 0.5 to 2, forwards or backwards.
void FillCloud(table& t, int count) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    table::Locker lock(t);
    if (t.Root()) t.Extermination();
    for (int i = 0; i < count; ++i) {
        double seconds = 0.010 + 0.190 * u(rng);
        double width = seconds * kRate / (kDestFrames - 1);
        double speed = (0.5 + 1.5 * u(rng)) * (u(rng) < 0.5 ? -1 : 1);
        double height = speed * seconds * kRate / (kSourceFrames - 1);
        double x = u(rng) * (1 - width);
        double y = height > 0 ? u(rng) * (1 - height) : -height + u(rng) * (1 + height);
        AddGrain(t, x, y, x + width, y + height, 0.2 + 0.8 * u(rng), u(rng));
    }
}

// The same cloud with its grains strewn over memory in random order, as a pattern edited for
// a long time leaves them: blocks of a grain's size freed in random order are what the
// allocator hands out next, in reverse.
void FillScatteredCloud(table& t, int count) {
    {
        table::Locker lock(t);
        t.Extermination();
    }
    std::vector<void*> blocks(static_cast<size_t>(count));
    for (void*& b : blocks)
        b = std::malloc(sizeof(grainNode));
    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(3));
    for (void* b : blocks)
        std::free(b);
    FillCloud(t, count);
}

// Segments between random points of the plane: about 400 pixels each.
void FillLongLines(table& t, int count) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    table::Locker lock(t);
    t.Extermination();
    for (int i = 0; i < count; ++i) {
        double x0 = u(rng), y0 = u(rng), x1 = u(rng), y1 = u(rng);
        AddGrain(t, x0, y0, x1, y1, u(rng), u(rng));
    }
}

struct Screen {
    BBitmap host{BRect(0, 0, 1023, 767), B_RGB32, true};
    patternView* view = new patternView(BRect(0, 0, 1023, 767));
    explicit Screen(table* grains) {
        view->SetAttachedTable(grains);
        host.AddChild(view);
    }
    void Frame() {
        host.Lock();
        view->Draw(view->Bounds());
        host.Unlock();
        benchmark::DoNotOptimize(host.Bits());
    }
};

void BM_Frame(benchmark::State& state, void (*fill)(table&, int)) {
    granApp& app = TheApp();
    table& t = *app.GetMotif();
    fill(t, int(state.range(0)));
    t.DeSelect();
    Screen screen(&t);
    for (auto _ : state)
        screen.Frame();
    state.counters["grains"] = double(state.range(0));
}

void BM_CloudFrame(benchmark::State& state) {
    BM_Frame(state, FillCloud);
}
void BM_ScatteredCloudFrame(benchmark::State& state) {
    BM_Frame(state, FillScatteredCloud);
}
void BM_LongLinesFrame(benchmark::State& state) {
    BM_Frame(state, FillLongLines);
}

// One pass of EditLigne with the pointer moved: what it does between two reads of the mouse.
void BM_DragPass(benchmark::State& state) {
    granApp& app = TheApp();
    table& t = *app.GetMotif();
    FillCloud(t, int(state.range(0)));
    {
        table::Locker lock(t);
        AddGrain(t, 0.4, 0.4, 0.5, 0.5, 1, 0.5); // selected
    }
    Screen screen(&t);
    int step = 0;
    for (auto _ : state) {
        {
            table::Locker lock(t);
            grainNode* g = t.Selection();
            g->destEnd = 0.5f + float(step % 100) / 1000;
            g->srcEnd = 0.5f + float(step % 37) / 1000;
        }
        app.SelectionChanged();
        screen.Frame();
        ++step;
    }
    state.counters["grains"] = double(state.range(0));
}

// The live re-mix left out: it runs on a worker of its own (bench_render measures spans).
struct LiveOff {
    granApp& app;
    bool was;
    explicit LiveOff(granApp& a) : app(a), was(a.GetLive()->Enabled()) {
        app.GetLive()->SetEnabled(false);
    }
    ~LiveOff() { app.GetLive()->SetEnabled(was); }
};

// A band from the plane's top left growing and shrinking over it, as a drag draws it.
void BM_RubberBandPass(benchmark::State& state) {
    granApp& app = TheApp();
    table& t = *app.GetMotif();
    FillCloud(t, int(state.range(0)));
    t.DeSelect();
    LiveOff off(app);
    Screen screen(&t);
    int step = 0;
    size_t picked = 0;
    for (auto _ : state) {
        const float edge = 0.05f + float(step % 90) / 100;
        picked = grainGroup::PickInBox(t, {0, 0, edge, edge}, false);
        app.SelectionChanged();
        screen.Frame();
        ++step;
    }
    state.counters["grains"] = double(state.range(0));
    state.counters["picked"] = double(picked);
}

// The group: every tenth grain of the cloud, moved a pixel's worth back and forth.
void BM_MoveGroupPass(benchmark::State& state) {
    granApp& app = TheApp();
    table& t = *app.GetMotif();
    FillCloud(t, 100000);
    {
        table::Locker lock(t);
        t.DeSelect();
        t.NotePicked();
        int i = 0;
        for (grainNode* g = t.Root(); g; g = g->next, ++i)
            g->picked = i % 10 == 0;
    }
    LiveOff off(app);
    Screen screen(&t);
    int step = 0;
    for (auto _ : state) {
        const float d = step % 2 ? -0.001f : 0.001f;
        {
            table::Locker lock(t);
            grainGroup::Move(t, d, d);
        }
        app.SelectionChanged();
        screen.Frame();
        ++step;
    }
    state.counters["group"] = double(grainGroup::Count(t));
}

} // namespace

BENCHMARK(BM_CloudFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScatteredCloudFrame)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLinesFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragPass)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RubberBandPass)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveGroupPass)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
