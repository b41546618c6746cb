// Opening and saving a 10-minute stereo 44.1 kHz WAV file, next to sox copying the same
// file in the same run; saving it to a stream too (/dev/null: the file is finished in
// memory before it is sent, which the peak memory shows). Bytes are the file's sample data (105.8
// MB); times are wall-clock, the save included its flush to disk.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/utils.h"
#include "audio/soundWave.h"

extern char** environ;

namespace {

const int64_t kFrames = 600LL * 44100;
const int64_t kBytes = kFrames * 4;

bool Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A folder with the 10-minute file, made once and removed at exit.
struct Fixture {
    std::string dir;
    bool ready = false;
    Fixture() {
        char pattern[] = "/tmp/poudrelle-bench-XXXXXX";
        if (!mkdtemp(pattern)) return;
        dir = pattern;
        ready = Run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", dir + "/in.wav", "synth",
                     "600", "whitenoise", "vol", "0.5"});
    }
    ~Fixture() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    entry_ref Ref(const char* name) const { return entry_ref(dir.c_str(), name); }
};

Fixture& Files() {
    static Fixture fixture;
    return fixture;
}

// Resident kilobytes of this process from /proc/self/status ("VmRSS" now, "VmHWM" the peak).
long StatusKB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + strlen(key) + 1, nullptr, 10);
    return -1;
}

// Starts a new peak-resident measurement (Linux 4.0 and later).
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

int WavCodec() {
    AudioCodecFinder catalogue;
    for (int i = 0; i < catalogue.GetCodecNumbers(); ++i)
        if (strcmp(catalogue.GetCodecMime(i)->String(), "audio/x-wav") == 0) return i;
    return -1;
}

void BM_Import(benchmark::State& state) {
    if (!Files().ready) return state.SkipWithError("sox could not make the input file");
    soundWave wave;
    // The memory a first opening adds at its peak, against the two channel arrays it fills.
    ResetPeak();
    long before = StatusKB("VmRSS:");
    if (!wave.Load(Files().Ref("in.wav"))) return state.SkipWithError("Load failed");
    long peak = StatusKB("VmHWM:");
    for (auto _ : state) {
        if (!wave.Load(Files().Ref("in.wav"))) return state.SkipWithError("Load failed");
        benchmark::DoNotOptimize(wave.SampleL());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
    state.counters["peak_added_MB"] = double(peak - before) * 1024 / 1e6;
    state.counters["arrays_MB"] = double(kBytes) / 1e6;
}

void BM_Export(benchmark::State& state) {
    if (!Files().ready) return state.SkipWithError("sox could not make the input file");
    soundWave wave;
    if (!wave.Set(long(kFrames), 44100, false)) return state.SkipWithError("no memory");
    for (int64_t i = 0; i < kFrames; ++i) {
        wave.SampleL()[i] = int16(i * 7);
        wave.SampleR()[i] = int16(i * 13);
    }
    int codec = WavCodec();
    for (auto _ : state)
        if (!wave.Save(Files().Ref("out.wav"), codec)) return state.SkipWithError("Save failed");
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_ExportToStream(benchmark::State& state) {
    soundWave wave;
    if (!wave.Set(long(kFrames), 44100, false)) return state.SkipWithError("no memory");
    for (int64_t i = 0; i < kFrames; ++i) {
        wave.SampleL()[i] = int16(i * 7);
        wave.SampleR()[i] = int16(i * 13);
    }
    int codec = WavCodec();
    ResetPeak();
    long before = StatusKB("VmRSS:");
    for (auto _ : state)
        if (!wave.Save(entry_ref("/dev", "null"), codec)) return state.SkipWithError("Save failed");
    state.SetBytesProcessed(state.iterations() * kBytes);
    state.counters["peak_added_MB"] = double(StatusKB("VmHWM:") - before) * 1024 / 1e6;
}

void BM_SoxCopy(benchmark::State& state) {
    if (!Files().ready) return state.SkipWithError("sox could not make the input file");
    for (auto _ : state)
        if (!Run({"sox", Files().dir + "/in.wav", Files().dir + "/sox.wav"}))
            return state.SkipWithError("sox failed");
    state.SetBytesProcessed(state.iterations() * kBytes);
}

} // namespace

BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ExportToStream)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SoxCopy)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_MAIN();
