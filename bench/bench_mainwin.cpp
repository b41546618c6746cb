// The main window: a wave view's redraw of a one-hour stereo sound at zoom 1 and 32 (the
// cost follows the view's size, not the sound's length), a full redraw of the main window at
// 1024 × 768 on the headless display, and the time from starting the editor to its splash
// on the X screen (needs DISPLAY; Xlib is loaded at run time, so only this one measure
// needs it).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>

#include "app/granApp.h"
#include "audio/soundWave.h"
#include "backends/headless/HeadlessDisplay.h"
#include "interface/Bitmap.h"
#include "ui/granWin.h"
#include "ui/waveView.h"

#include "bench/x_windows.h"

extern char** environ;

namespace {

// One hour of stereo noise-like samples, made once (635 MB).
soundWave* OneHour() {
    static soundWave* hour = [] {
        auto* w = new soundWave;
        const long frames = 3600L * 44100;
        if (!w->Set(frames, 44100, false)) return w;
        uint32 x = 1;
        for (long i = 0; i < frames; ++i) {
            x = x * 1664525u + 1013904223u;
            w->SampleL()[i] = int16(x >> 16);
            w->SampleR()[i] = int16((x >> 8) & 0xffff);
        }
        return w;
    }();
    return hour;
}

// The destination strip of a 1024 × 768 window (0.8 · 1024 − 14 by 0.2 · 768), drawn into a
// 32-bit picture as a window would compose it.
void BM_WaveViewRedraw(benchmark::State& state) {
    soundWave* hour = OneHour();
    if (hour->Length() == 0) {
        state.SkipWithError("no memory for one hour of sound");
        return;
    }
    const float zoom = float(state.range(0));
    BRect frame(0, 0, 805.2f, 153.6f);
    BBitmap target(frame, B_RGB32, true);
    auto* view = new waveView(frame, true);
    target.AddChild(view);
    view->SetAttachedWave(hour);
    view->SetZoomAttributes(zoom, zoom > 1 ? 37.5f : 0);
    for (auto _ : state) {
        target.Lock();
        view->Draw(view->Bounds());
        target.Unlock();
        benchmark::DoNotOptimize(target.Bits());
    }
}
BENCHMARK(BM_WaveViewRedraw)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond);

// The whole main window at its largest, redrawn on its own thread: every view invalidated,
// composed and presented.
void BM_MainWindowRedraw(benchmark::State& state) {
    BPrivate::UseHeadlessDisplay();
    BPrivate::UseSdlSoundOutput();
    auto* app = new granApp(false);
    granWin* main = app->GetWin();
    main->Show();
    main->Lock();
    main->ResizeTo(1023, 767);
    main->Unlock();
    auto redraw = [main] {
        std::promise<void> done;
        main->PostRequest([&] {
            for (int32 i = 0; i < main->CountChildren(); ++i)
                main->ChildAt(i)->Invalidate();
            main->Sync();
            done.set_value();
        });
        done.get_future().wait();
    };
    redraw();
    for (auto _ : state)
        redraw();
    BLooper::QuitAllExcept(app);
    delete app;
}
BENCHMARK(BM_MainWindowRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the editor's process start to its splash mapped on the X screen (the picture is
// drawn before the window is shown). Each iteration starts and ends one editor.
void BM_StartToSplash(benchmark::State& state) {
    static Xlib x;
    const char* display = getenv("DISPLAY");
    std::string editor =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" /
        "poudrelle";
    if (!display || !*display || !x.ok() || access(editor.c_str(), X_OK) != 0) {
        state.SkipWithError("needs DISPLAY, libX11 and build/<config>/bin/poudrelle");
        return;
    }
    Display* d = x.open(nullptr);
    if (!d) {
        state.SkipWithError("cannot open the X display");
        return;
    }
    // A window gone between listing the tree and asking about it is no reason to end.
    x.onError([](Display*, XErrorEvent*) { return 0; });
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        pid_t pid;
        char* argv[] = {const_cast<char*>(editor.c_str()), nullptr};
        if (posix_spawn(&pid, editor.c_str(), nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the editor");
            break;
        }
        while (!x.Shown(d, "About Poudrelle...") &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
            usleep(200);
        auto shown = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        while (x.Shown(d, "About Poudrelle..."))
            usleep(1000);
    }
    x.close(d);
}
BENCHMARK(BM_StartToSplash)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
