// The pattern's history on a large pattern of 100 000 grains: one gesture that changes one
// grain in the middle of the list (an end-point drag: Begin, 200 pointer moves, Commit), its
// Undo, and the same for a grain appended at the end (a line). The drag's pointer moves
// write the grain in place, as the tool does, so they cost the same with or without history.
#include <benchmark/benchmark.h>

#include <random>

#include "synthesis/history.h"
#include "synthesis/table.h"

namespace {

const int kGrains = 100000;

void Fill(table& pattern) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> u(0.0f, 0.99f);
    table::Locker lock(pattern);
    for (int i = 0; i < kGrains; ++i) {
        pattern.AddNode();
        grainNode* g = pattern.Selection();
        float x = u(rng), y = u(rng);
        *g = {x, y, x + 0.01f, y + 0.01f, 1.0f, 0.5f, 0.01f, 1.0f, 1, nullptr};
    }
}

grainNode* Middle(table& pattern) {
    grainNode* g = pattern.Root();
    for (int i = 0; i < kGrains / 2; ++i)
        g = g->next;
    return g;
}

void Drag(table& pattern, grainNode* g, int round) {
    for (int move = 0; move < 200; ++move) {
        table::Locker lock(pattern);
        g->srcEnd = 0.5f + 0.001f * float((move + round) % 400);
    }
}

void BM_DragStep(benchmark::State& state) {
    table pattern;
    Fill(pattern);
    patternHistory history(pattern);
    grainNode* g = Middle(pattern);
    int round = 0;
    for (auto _ : state) {
        history.Begin(historyStep::kDrag);
        Drag(pattern, g, ++round);
        history.Commit();
    }
    state.counters["steps"] = double(history.Steps());
    state.counters["MB"] = double(history.Bytes()) / (1 << 20);
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond);

void BM_DragUndo(benchmark::State& state) {
    table pattern;
    Fill(pattern);
    patternHistory history(pattern);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        history.Begin(historyStep::kDrag);
        Drag(pattern, Middle(pattern), ++round);
        history.Commit();
        state.ResumeTiming();
        history.Undo();
    }
}
BENCHMARK(BM_DragUndo)->Unit(benchmark::kMicrosecond);

void BM_LineStepAndUndo(benchmark::State& state) {
    table pattern;
    Fill(pattern);
    patternHistory history(pattern);
    for (auto _ : state) {
        history.Begin(historyStep::kLine);
        {
            table::Locker lock(pattern);
            pattern.AddNode();
            *pattern.Selection() = {0.1f, 0.1f, 0.3f, 0.2f, 1, 0.5f, 0, 0, 0, nullptr};
        }
        history.Commit();
        history.Undo();
    }
}
BENCHMARK(BM_LineStepAndUndo)->Unit(benchmark::kMicrosecond);

// The pointer moves alone, for comparison.
void BM_DragWithoutHistory(benchmark::State& state) {
    table pattern;
    Fill(pattern);
    grainNode* g = Middle(pattern);
    int round = 0;
    for (auto _ : state)
        Drag(pattern, g, ++round);
}
BENCHMARK(BM_DragWithoutHistory)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
