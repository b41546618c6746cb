// What a file panel does when it lists a folder: read it through the filter that the sample
// panels use (it needs every file's type), and sort it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/utils.h"
#include "tracker/DirectoryModel.h"

namespace {

// A folder of n files, one in four a small WAV, the rest text, and a few folders.
std::string MakeFolder(int n) {
    char templ[] = "/tmp/poudrelle-bench-panel-XXXXXX";
    std::string dir = mkdtemp(templ);
    const char wav[44] = {'R', 'I', 'F',  'F',        36,  0,   0,          0,    'W', 'A', 'V',
                          'E', 'f', 'm',  't',        ' ', 16,  0,          0,    0,   1,   0,
                          1,   0,   0x44, (char)0xAC, 0,   0,   (char)0x88, 0x58, 1,   0,   2,
                          0,   16,  0,    'd',        'a', 't', 'a',        0,    0,   0,   0};
    for (int i = 0; i < n; i++) {
        std::ofstream out(dir + "/file-" + std::to_string(i) + (i % 4 == 0 ? ".wav" : ".txt"),
                          std::ios::binary);
        if (i % 4 == 0)
            out.write(wav, sizeof wav);
        else
            out << "some text " << i << "\n";
    }
    for (int i = 0; i < 10; i++)
        std::filesystem::create_directories(dir + "/folder-" + std::to_string(i));
    return dir;
}

// Files seen for the first time: every iteration lists a new folder.
void BM_ListNewFolderThroughAudioFilter(benchmark::State& state) {
    AudioFileFilter filter;
    BPrivate::DirectoryModel model(0, &filter);
    for (auto _ : state) {
        state.PauseTiming();
        std::string dir = MakeFolder(int(state.range(0)));
        state.ResumeTiming();
        benchmark::DoNotOptimize(model.SetDirectory(dir));
        benchmark::DoNotOptimize(model.CountItems());
        state.PauseTiming();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListNewFolderThroughAudioFilter)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The same folder listed again: the types found before still hold.
void BM_ListFolderAgainThroughAudioFilter(benchmark::State& state) {
    std::string dir = MakeFolder(int(state.range(0)));
    AudioFileFilter filter;
    BPrivate::DirectoryModel model(0, &filter);
    model.SetDirectory(dir);
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.SetDirectory(dir));
        benchmark::DoNotOptimize(model.CountItems());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ListFolderAgainThroughAudioFilter)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ListFolderUnfiltered(benchmark::State& state) {
    std::string dir = MakeFolder(int(state.range(0)));
    BPrivate::DirectoryModel model(0, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(model.SetDirectory(dir));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ListFolderUnfiltered)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
