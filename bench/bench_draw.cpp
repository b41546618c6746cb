// Software drawing: the frame a window redraws at worst (10 000 lines of random length in a
// 580 × 450 window, then the 820 × 615 off-screen picture copied over it), and its parts.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "interface/Bitmap.h"
#include "interface/Font.h"
#include "interface/Painter.h"
#include "interface/View.h"

namespace {

struct Line {
    BPoint a, b;
    rgb_color color;
};

std::vector<Line> random_lines(int32 count, float width, float height) {
    std::mt19937 random(1);
    std::uniform_real_distribution<float> x(0, width - 1), y(0, height - 1);
    std::uniform_int_distribution<int32> c(0, 255);
    std::vector<Line> lines;
    for (int32 i = 0; i < count; i++)
        lines.push_back({BPoint(x(random), y(random)), BPoint(x(random), y(random)),
                         make_color(uint8(c(random)), uint8(c(random)), uint8(c(random)))});
    return lines;
}

void draw_lines(BPrivate::Painter& p, const std::vector<Line>& lines) {
    for (const Line& l : lines)
        p.StrokeLine(l.a, l.b, l.color);
}

void BM_WindowFrame(benchmark::State& state) {
    BBitmap window(BRect(0, 0, 579, 449), B_RGB32), picture(BRect(0, 0, 819.2f, 614.4f), B_RGB32);
    std::vector<Line> lines = random_lines(10000, 580, 450);
    BPrivate::PixelBuffer source = picture.Buffer();
    for (auto _ : state) {
        BPrivate::Painter p(window.Buffer());
        draw_lines(p, lines);
        p.DrawBitmap(source, picture.Bounds(), picture.Bounds());
        benchmark::DoNotOptimize(window.Bits());
    }
}
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond);

// The same frame the way the pattern view makes it: the lines go through a view into its
// B_CMAP8 off-screen picture (each colour stored as its nearest index), and the picture is
// copied into the window's 32-bit buffer, converted and clipped to the window.
void BM_WindowFrameThroughAView(benchmark::State& state) {
    BBitmap window(BRect(0, 0, 579, 449), B_RGB32);
    BBitmap picture(BRect(0, 0, 819.2f, 614.4f), B_CMAP8, true);
    auto* view = new BView(picture.Bounds(), "", 0, 0);
    picture.AddChild(view);
    std::vector<Line> lines = random_lines(10000, 580, 450);
    for (auto _ : state) {
        picture.Lock();
        view->BeginLineArray(int32(lines.size()));
        for (const Line& l : lines)
            view->AddLine(l.a, l.b, l.color);
        view->EndLineArray();
        picture.Unlock();
        BPrivate::Painter p(window.Buffer());
        p.DrawBitmap(picture.Buffer(), BPoint(0, 0));
        benchmark::DoNotOptimize(window.Bits());
    }
}
BENCHMARK(BM_WindowFrameThroughAView)->Unit(benchmark::kMillisecond);

void BM_Lines(benchmark::State& state) {
    BBitmap window(BRect(0, 0, 579, 449), state.range(0) ? B_CMAP8 : B_RGB32);
    std::vector<Line> lines = random_lines(10000, 580, 450);
    for (auto _ : state) {
        BPrivate::Painter p(window.Buffer());
        draw_lines(p, lines);
        benchmark::DoNotOptimize(window.Bits());
    }
}
BENCHMARK(BM_Lines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Lines mostly outside the target, far away: only their visible parts may cost anything.
void BM_FarClippedLines(benchmark::State& state) {
    BBitmap window(BRect(0, 0, 579, 449), B_RGB32);
    std::vector<Line> lines = random_lines(10000, 580, 450);
    for (Line& l : lines)
        l.b = BPoint(l.b.x * 1e6f - 2e8f, l.b.y * 1e6f - 1e8f);
    for (auto _ : state) {
        BPrivate::Painter p(window.Buffer());
        draw_lines(p, lines);
        benchmark::DoNotOptimize(window.Bits());
    }
}
BENCHMARK(BM_FarClippedLines)->Unit(benchmark::kMillisecond);

void BM_BitmapCopy(benchmark::State& state) {
    bool cmap = state.range(0) != 0;
    BBitmap window(BRect(0, 0, 819, 614), B_RGB32),
        picture(BRect(0, 0, 819.2f, 614.4f), cmap ? B_CMAP8 : B_RGB32);
    BPrivate::PixelBuffer source = picture.Buffer();
    for (auto _ : state) {
        BPrivate::Painter p(window.Buffer());
        p.DrawBitmap(source, picture.Bounds(), picture.Bounds());
        benchmark::DoNotOptimize(window.Bits());
    }
}
BENCHMARK(BM_BitmapCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A window's worth of labels: 40 strings of 12 pixels, glyphs already cached.
void BM_Labels(benchmark::State& state) {
    BBitmap window(BRect(0, 0, 579, 449), B_RGB32);
    BFont font;
    for (auto _ : state) {
        BPrivate::Painter p(window.Buffer());
        for (int32 i = 0; i < 40; i++)
            p.DrawString("Duration  0.500 s  Ready", BPoint(4, float(10 + 11 * i)), font);
        benchmark::DoNotOptimize(window.Bits());
    }
}
BENCHMARK(BM_Labels)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
