// The whole editor. On $DISPLAY (Xvfb), the real program: the time from its start to the
// three windows, and its memory (VmHWM and VmRSS) idle, with a ten-minute source opened,
// and after rendering a 100 000-grain cloud into a 60 s destination, driven like a user with
// xdotool. In the process, on the headless display: a render as the editor's command
// ('SYNT': the render, then the redraw requests and the replay) against the renderer alone
// and against the poudrelle-render program on the same files, and the command again while
// another thread keeps redrawing the main window.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/granApp.h"
#include "audio/soundWave.h"
#include "backends/headless/HeadlessDisplay.h"
#include "bench/cloud.h"
#include "storage/Entry.h"
#include "synthesis/granularRenderer.h"
#include "synthesis/patternFile.h"
#include "ui/granWin.h"

#include "bench/x_windows.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
const int32 kRate = 44100;
const int32 kDestSeconds = 60;
const int kGrains = 100000;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool Run(const std::string& command) {
    return system(command.c_str()) == 0;
}

std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A program of this build: build/<config>/bin/<name>.
std::string Program(const char* name) {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" /
           name;
}

// A folder of files made for this run, removed at exit.
const std::string& Work() {
    static std::string folder = [] {
        char name[] = "/tmp/poudrelle-bench-XXXXXX";
        std::string made = mkdtemp(name) ? name : "";
        if (!made.empty()) mkdir((made + "/home").c_str(), 0700);
        return made;
    }();
    return folder;
}

// sox's sample of that many seconds in the work folder; empty when it cannot be made.
std::string Sample(int seconds, const char* what, int channels = 1) {
    std::string path =
        Work() + "/" + std::to_string(seconds) + "s-" + std::to_string(channels) + ".wav";
    if (access(path.c_str(), R_OK) == 0) return path;
    if (!Run("sox -n -r 44100 -b 16 -c " + std::to_string(channels) + " " + Quoted(path) +
             " synth " + std::to_string(seconds) + " " + what + " vol 0.8 2>/dev/null"))
        return {};
    return path;
}

// A cloud of that many grains, for a source of that many seconds, saved as a pattern file.
std::string CloudFile(int sourceSeconds, int grains = kGrains) {
    std::string path = Work() + "/cloud" + std::to_string(sourceSeconds) + "-" +
                       std::to_string(grains) + ".pattern";
    if (access(path.c_str(), R_OK) == 0) return path;
    table cloud;
    std::mt19937 rng(2024);
    MakeCloud(cloud, grains, kRate, kDestSeconds * kRate, sourceSeconds * kRate, rng);
    std::vector<uint8> bytes = EncodePattern(cloud);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return out ? path : std::string();
}

// --- the real program on $DISPLAY

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env = extraEnv;
    for (char** e = environ; *e; ++e)
        env.push_back(*e); // the first of a name wins
    std::vector<char*> args, vars;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& v : env)
        vars.push_back(const_cast<char*>(v.c_str()));
    args.push_back(nullptr);
    vars.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), vars.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Peak and current resident memory, in MB.
struct Memory {
    double peak = 0, resident = 0;
};

Memory MemoryOf(pid_t pid) {
    Memory m;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) m.peak = std::stod(line.substr(6)) / 1024;
        if (line.rfind("VmRSS:", 0) == 0) m.resident = std::stod(line.substr(6)) / 1024;
    }
    return m;
}

double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t end = text.rfind(')');
    if (end == std::string::npos) return 0;
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = end + 2; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += text[i];
        }
    }
    // utime and stime are the 14th and 15th fields; fields[0] is the 3rd.
    if (fields.size() < 13) return 0;
    return (std::stod(fields[11]) + std::stod(fields[12])) / double(sysconf(_SC_CLK_TCK));
}

// Waits until the program has used under 5 % of a core for half a second: done with what
// it was asked. False when it never calmed down.
bool Settle(pid_t pid, double seconds) {
    auto start = Clock::now();
    double before = CpuSeconds(pid);
    while (Since(start) < seconds) {
        usleep(500000);
        double now = CpuSeconds(pid);
        if (now - before < 0.025) return true;
        before = now;
    }
    return false;
}

struct Screen {
    Xlib x;
    Display* d = nullptr;
    Screen() {
        const char* display = getenv("DISPLAY");
        if (display && *display && x.ok()) d = x.open(nullptr);
        // A window gone between listing the tree and asking about it is no reason to end.
        if (d) x.onError([](Display*, XErrorEvent*) { return 0; });
    }
    bool Shown(const char* title) { return d && x.Shown(d, title); }
    bool Wait(const std::function<bool()>& done, double seconds) {
        auto start = Clock::now();
        while (!done()) {
            if (Since(start) > seconds) return false;
            usleep(500);
        }
        return true;
    }
    bool Windows() { return Shown("Poudrelle") && Shown("Tools") && Shown("Properties"); }
};

Screen& TheScreen() {
    static Screen screen;
    return screen;
}

// The editor started for one measure, ended with it.
struct Editor {
    pid_t pid = -1;
    Editor() {
        pid = Spawn({Program("poudrelle")}, {"SDL_AUDIODRIVER=dummy", "HOME=" + Work() + "/home",
                                             "XDG_CACHE_HOME=" + Work() + "/cache"});
    }
    ~Editor() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        TheScreen().Wait([] { return !TheScreen().Shown("Poudrelle"); }, 5);
    }
};

bool Xdo(const std::string& args) {
    return Run("xdotool " + args + " >/dev/null 2>&1");
}

const char* ProgramsMissing() {
    if (!TheScreen().d) return "needs DISPLAY and libX11";
    if (access(Program("poudrelle").c_str(), X_OK) != 0)
        return "needs build/<config>/bin/poudrelle";
    return nullptr;
}

// From the editor's start to its splash mapped, then to the main window, "Tools" and
// "Properties" mapped (the start-up shows them two seconds after the start, by design).
void BM_StartToWindows(benchmark::State& state) {
    if (const char* missing = ProgramsMissing()) return state.SkipWithError(missing);
    Screen& screen = TheScreen();
    double splash = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        Editor editor;
        if (editor.pid <= 0) return state.SkipWithError("cannot start the editor");
        if (!screen.Wait([&] { return screen.Shown("About Poudrelle..."); }, 10))
            return state.SkipWithError("no splash");
        splash += Since(start);
        if (!screen.Wait([&] { return screen.Windows(); }, 20))
            return state.SkipWithError("the three windows did not show");
        state.SetIterationTime(Since(start));
    }
    state.counters["splash_ms"] = splash * 1000 / double(state.iterations());
}
BENCHMARK(BM_StartToWindows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Types a path into the open panel that key brings, and Enter.
bool OpenThroughPanel(const char* key, const char* panel, const std::string& path) {
    Screen& screen = TheScreen();
    if (!Xdo(std::string("key --delay 60 ") + key)) return false;
    if (!screen.Wait([&] { return screen.Shown(panel); }, 20)) return false;
    if (!Xdo("type --delay 20 " + Quoted(path)) || !Xdo("key --delay 60 Return")) return false;
    return screen.Wait([&] { return !screen.Shown(panel); }, 20);
}

// The destination made 60 s long: the thumb of the Properties window's length slider
// dragged to its end, then "Stretch". True when the slider was seen to move.
bool SixtySecondDestination() {
    Screen& screen = TheScreen();
    XWindowAttributes p;
    if (!screen.x.Find(screen.d, "Properties", &p)) return false;
    // The slider "Dur" lies at (10, 250)-(120, 290) of the window, its thumb at (16, 271)
    // at the least length; "Stretch" under it.
    auto slider = [&] { return screen.x.Grab(screen.d, p.x + 10, p.y + 250, 110, 40); };
    auto at = [&](int x, int y) {
        return "mousemove " + std::to_string(p.x + x) + " " + std::to_string(p.y + y);
    };
    std::string before = slider();
    std::string drag = at(16, 271) + " sleep 0.05 mousedown 1";
    for (int x = 40; x <= 160; x += 40)
        drag += " sleep 0.05 " + at(x, 271);
    if (!Xdo(drag + " sleep 0.05 mouseup 1")) return false;
    if (!screen.Wait([&] { return slider() != before; }, 5)) return false;
    return Xdo(at(65, 310) + " sleep 0.05 click 1 sleep 0.3 mousemove 1200 1000");
}

// The editor's memory as a user meets it: idle with its windows shown, with a ten-minute
// source opened, and after rendering the cloud into a 60 s destination. Arg: the source's
// channels (a stereo one is mixed down to mono as it opens). One run; the time is that of
// the render, from Ctrl+G to the program's calm (within half a second).
void BM_EditorMemory(benchmark::State& state) {
    if (const char* missing = ProgramsMissing()) return state.SkipWithError(missing);
    if (!Run("command -v xdotool sox >/dev/null 2>&1"))
        return state.SkipWithError("needs xdotool and sox");
    std::string source = Sample(600, "sine 200-2000", int(state.range(0))),
                pattern = CloudFile(600);
    if (source.empty() || pattern.empty()) return state.SkipWithError("cannot make the files");
    Screen& screen = TheScreen();
    for (auto _ : state) {
        Editor editor;
        if (!screen.Wait([&] { return screen.Windows(); }, 30) || !Settle(editor.pid, 20))
            return state.SkipWithError("the editor did not start");
        Memory idle = MemoryOf(editor.pid);
        state.counters["idle_peak_MB"] = idle.peak;
        state.counters["idle_rss_MB"] = idle.resident;

        if (!OpenThroughPanel("ctrl+r", "Open sample", source) || !Settle(editor.pid, 60))
            return state.SkipWithError("the ten-minute source did not open");
        Memory opened = MemoryOf(editor.pid);
        state.counters["source_peak_MB"] = opened.peak;
        state.counters["source_rss_MB"] = opened.resident;

        if (!OpenThroughPanel("ctrl+o", "Open pattern", pattern) || !Settle(editor.pid, 60))
            return state.SkipWithError("the pattern did not open");
        if (!SixtySecondDestination() || !Settle(editor.pid, 20))
            return state.SkipWithError("the length slider did not move");
        Memory drawn = MemoryOf(editor.pid);
        state.counters["pattern_peak_MB"] = drawn.peak;
        state.counters["pattern_rss_MB"] = drawn.resident;

        double cpu = CpuSeconds(editor.pid);
        auto start = Clock::now();
        if (!Xdo("key --delay 60 ctrl+g") || !Settle(editor.pid, 120))
            return state.SkipWithError("the render did not end");
        state.SetIterationTime(Since(start) - 0.5);
        state.counters["render_cpu_s"] = CpuSeconds(editor.pid) - cpu;
        Memory rendered = MemoryOf(editor.pid);
        state.counters["render_peak_MB"] = rendered.peak;
        state.counters["render_rss_MB"] = rendered.resident;
    }
}
BENCHMARK(BM_EditorMemory)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// --- in the process, on the headless display

const int kSourceSeconds = 10;

// The editor with the cloud and a 10 s source opened through its own commands, and a 60 s
// destination; made once.
granApp* TheEditor() {
    static granApp* app = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        BPrivate::UseHeadlessDisplay();
        BPrivate::UseSdlSoundOutput();
        auto* made = new granApp(false);
        std::string source = Sample(kSourceSeconds, "whitenoise"),
                    pattern = CloudFile(kSourceSeconds);
        entry_ref ref;
        if (source.empty() || pattern.empty()) return made;
        BMessage openSample(MSG_OPEN_SAMPLE), openPattern(MSG_OPEN_PATTERN);
        get_ref_for_path(source.c_str(), &ref);
        openSample.AddRef("refs", &ref);
        made->MessageReceived(&openSample);
        get_ref_for_path(pattern.c_str(), &ref);
        openPattern.AddRef("refs", &ref);
        made->MessageReceived(&openPattern);
        made->GetDestination()->Set(long(kDestSeconds) * kRate, kRate, false);
        granWin* main = made->GetWin();
        main->Show();
        main->Lock();
        main->ResizeTo(1023, 767);
        main->Unlock();
        return made;
    }();
    return app;
}

bool EditorReady(benchmark::State& state) {
    granApp* app = TheEditor();
    if (app->GetSource()->Length() < kSourceSeconds * kRate) {
        state.SkipWithError("the source did not open (needs sox)");
        return false;
    }
    return true;
}

// The threads a render with no count asked for uses: the editor's case.
int RenderThreads() {
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// The editor's render command, as its application thread runs it. Arg 1: another thread
// meanwhile redraws the whole main window (every view invalidated, composed, presented)
// again and again; the longest wait for one redraw shows how long the window stood still.
void BM_EditorRenderCommand(benchmark::State& state) {
    if (!EditorReady(state)) return;
    granApp* app = TheEditor();
    granWin* main = app->GetWin();
    std::atomic<bool> stop{false};
    std::atomic<int64> redraws{0};
    std::atomic<double> longest{0};
    std::thread redrawer;
    if (state.range(0)) {
        redrawer = std::thread([&] {
            while (!stop) {
                auto asked = Clock::now();
                std::promise<void> done;
                if (main->PostRequest([&] {
                        for (int32 i = 0; i < main->CountChildren(); ++i)
                            main->ChildAt(i)->Invalidate();
                        main->Sync();
                        done.set_value();
                    }) != B_OK)
                    break;
                done.get_future().wait();
                ++redraws;
                longest = std::max(longest.load(), Since(asked));
            }
        });
    }
    BMessage render(MSG_RENDER);
    for (auto _ : state) {
        app->MessageReceived(&render);
        // A user's renders come apart: the window catches up between them.
        state.PauseTiming();
        usleep(30000);
        state.ResumeTiming();
    }
    stop = true;
    if (redrawer.joinable()) redrawer.join();
    // Let the redraws the command asked for end before the next measure.
    std::promise<void> done;
    main->PostRequest([&] { done.set_value(); });
    done.get_future().wait();
    state.counters["threads"] = RenderThreads();
    state.counters["redraws_per_render"] = double(redraws) / double(state.iterations());
    state.counters["longest_redraw_ms"] = longest * 1000;
}
BENCHMARK(BM_EditorRenderCommand)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The renderer alone on the editor's sounds and pattern, as its command calls it.
void BM_RendererAlone(benchmark::State& state) {
    if (!EditorReady(state)) return;
    granApp* app = TheEditor();
    soundWave* dest = app->GetDestination();
    soundWave* src = app->GetSource();
    RenderStats stats;
    for (auto _ : state) {
        dest->ToStereo();
        dest->pas_touche();
        src->pas_touche();
        stats = RenderGrains(*app->GetMotif(), src->SampleL(), src->Length(), dest->SampleL(),
                             dest->SampleR(), dest->Length());
        src->touche();
        dest->touche();
        // Apart, as the command's renders are.
        state.PauseTiming();
        usleep(30000);
        state.ResumeTiming();
    }
    state.counters["threads"] = stats.threads;
    state.counters["grains"] = double(stats.grains);
}
BENCHMARK(BM_RendererAlone)->UseRealTime()->Unit(benchmark::kMillisecond);

// poudrelle-render on the same source and pattern with as many threads: its whole run,
// reading both files and writing the 60 s WAV included. Arg: the cloud's grains (one grain
// leaves what the program costs besides its render).
void BM_CommandLineRender(benchmark::State& state) {
    std::string renderer = Program("poudrelle-render");
    std::string source = Sample(kSourceSeconds, "whitenoise"),
                pattern = CloudFile(kSourceSeconds, int(state.range(0)));
    if (access(renderer.c_str(), X_OK) != 0 || source.empty() || pattern.empty())
        return state.SkipWithError("needs build/<config>/bin/poudrelle-render and sox");
    std::vector<std::string> argv = {renderer,
                                     "--threads",
                                     std::to_string(RenderThreads()),
                                     "--length",
                                     std::to_string(kDestSeconds),
                                     "-q",
                                     source,
                                     pattern,
                                     Work() + "/out.wav"};
    for (auto _ : state) {
        pid_t pid = Spawn(argv, {});
        int status = -1;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid || status != 0)
            return state.SkipWithError("poudrelle-render failed");
    }
    state.counters["threads"] = RenderThreads();
}
BENCHMARK(BM_CommandLineRender)->Arg(kGrains)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!Work().empty()) Run("rm -rf " + Quoted(Work()));
    // The in-process editor's windows are left to the end of the process.
    _exit(0);
}
