// One move of the playhead across the pattern view at 1024 × 768 with 100 000 grains of the
// render benchmark's cloud: the old line's strip copied back from the picture and the new
// line drawn, for the destination's vertical line and for both lines; beside it the whole
// frame a redraw would cost. The view draws into a bitmap standing in for its window.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "app/granApp.h"
#include "audio/soundWave.h"
#include "backends/headless/HeadlessDisplay.h"
#include "interface/Bitmap.h"
#include "synthesis/table.h"
#include "ui/patternView.h"

namespace {

granApp& TheApp() {
    static granApp* app = [] {
        BPrivate::UseHeadlessDisplay();
        BPrivate::UseSdlSoundOutput();
        auto* a = new granApp(false);
        a->GetDestination()->Set(60 * 44100, 44100, false);
        a->GetSource()->Set(10 * 44100, 44100, true);
        table& t = *a->GetMotif();
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(0, 1), length(0.1f / 60, 0.2f / 60);
        table::Locker lock(t);
        for (int i = 0; i < 100000 && t.AddNode(); i++) {
            grainNode* g = t.Selection();
            g->destStart = unit(random), g->srcStart = unit(random);
            g->destEnd = g->destStart + length(random), g->srcEnd = g->srcStart + 0.01f;
            g->volume = unit(random), g->pan = unit(random);
        }
        t.DeSelect();
        return a;
    }();
    return *app;
}

struct Screen {
    BBitmap host{BRect(0, 0, 1023, 767), B_RGB32, true};
    patternView* view = new patternView(BRect(0, 0, 1023, 767));
    Screen() {
        view->SetAttachedTable(TheApp().GetMotif());
        host.AddChild(view);
        host.Lock();
        view->Draw(view->Bounds()); // the picture the moves copy from
        host.Unlock();
    }
};

void BM_PlayheadMove(benchmark::State& state) {
    Screen screen;
    const bool both = state.range(0) != 0;
    int step = 0;
    for (auto _ : state) {
        const float at = float(step++ % 1000) / 1000;
        screen.host.Lock();
        screen.view->SetPlayhead(at, both ? at : NAN);
        screen.host.Unlock();
        benchmark::DoNotOptimize(screen.host.Bits());
    }
}

void BM_FullFrame(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        screen.host.Lock();
        screen.view->Draw(screen.view->Bounds());
        screen.host.Unlock();
        benchmark::DoNotOptimize(screen.host.Bits());
    }
}

} // namespace

BENCHMARK(BM_PlayheadMove)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
