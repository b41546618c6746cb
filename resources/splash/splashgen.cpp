// Draws the splash picture: translucent coloured shapes and grains with the program's name,
// a date and a contact line, written as an interlaced 8-bit palette PNG of 537 x 379.
// Everything is fixed (no clock, no randomness from outside), so the same fonts and
// libraries give the same bytes. Usage: splashgen OUTPUT.png
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "PngFile.h"

namespace {

// compile_splash accepts exactly this size, so the two places must change together.
constexpr int kWidth = 537, kHeight = 379;
const char* const kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Channels run from 0 to 255 but stay fractional, so many faint layers can be blended without
// adding up rounding errors; main rounds once at the end.
struct Colour {
    double r, g, b;
};

class Canvas {
public:
    Canvas() : fPixels(size_t(kWidth * kHeight)) {}

    // Mixes c into pixel (x, y) with the given opacity (0..1).
    void Blend(int x, int y, Colour c, double alpha) {
        // Clipping happens here, so shapes and text may reach over the edges without checks of
        // their own.
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || alpha <= 0) return;
        alpha = std::min(alpha, 1.0);
        Colour& p = fPixels[size_t(y * kWidth + x)];
        // Moves the old value towards c by the share alpha: from 100 towards 200 at 0.25 gives
        // 125.
        p.r += (c.r - p.r) * alpha;
        p.g += (c.g - p.g) * alpha;
        p.b += (c.b - p.b) * alpha;
    }

    void Gradient(Colour top, Colour bottom) {
        for (int y = 0; y < kHeight; ++y) {
            // Dividing by kHeight - 1 makes the last row exactly the bottom colour.
            double t = double(y) / (kHeight - 1);
            for (int x = 0; x < kWidth; ++x)
                fPixels[size_t(y * kWidth + x)] = {top.r + (bottom.r - top.r) * t,
                                                   top.g + (bottom.g - top.g) * t,
                                                   top.b + (bottom.b - top.b) * t};
        }
    }

    // A disc with a one-pixel soft edge.
    void Disc(double cx, double cy, double radius, Colour c, double alpha) {
        for (int y = int(cy - radius - 1); y <= int(cy + radius + 1); ++y)
            for (int x = int(cx - radius - 1); x <= int(cx + radius + 1); ++x) {
                // Distances are measured from the pixel's centre, hence the added 0.5.
                double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                // Coverage falls from 1 to 0 across one pixel: with radius 10 it is 1 at distance
                // 9.5, 0.5 at 10 and 0 at 10.5. The loops go one pixel beyond the radius to
                // include that edge.
                Blend(x, y, c, alpha * std::clamp(radius - d + 0.5, 0.0, 1.0));
            }
    }

    // A segment with round ends, width w, soft edge.
    void Segment(double x0, double y0, double x1, double y1, double w, Colour c, double alpha) {
        double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
        int left = int(std::min(x0, x1) - w - 1), right = int(std::max(x0, x1) + w + 1);
        int top = int(std::min(y0, y1) - w - 1), bottom = int(std::max(y0, y1) + w + 1);
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                double px = x + 0.5 - x0, py = y + 0.5 - y0;
                // t is the place on the segment nearest to the pixel. Clamping it to 0..1 measures
                // from the end points beyond the ends, which makes them round. A segment of no
                // length takes t = 0, avoiding a division by zero, and becomes a dot.
                double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0;
                double d = std::hypot(px - t * dx, py - t * dy);
                // w is the full width, so half of it plays the part of the radius.
                Blend(x, y, c, alpha * std::clamp(w / 2 - d + 0.5, 0.0, 1.0));
            }
    }

    const std::vector<Colour>& Pixels() const { return fPixels; }

private:
    std::vector<Colour> fPixels;
};

// Text through FreeType, anti-aliased, baseline at (x, y); returns the advance in pixels.
bool drawText(Canvas& canvas, FT_Library library, const char* fontPath, int pixels,
              const std::string& text, int x, int y, Colour c, double alpha, int* advance) {
    FT_Face face;
    if (FT_New_Face(library, fontPath, 0, &face) != 0) {
        std::fprintf(stderr, "splashgen: cannot open the font %s\n", fontPath);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
    int pen = x;
    // Every byte is looked up as a character code of its own, so the text must be plain ASCII; a
    // UTF-8 sequence would come out as several wrong glyphs.
    for (unsigned char ch : text) {
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        for (unsigned row = 0; row < g->bitmap.rows; ++row)
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                // pitch is the distance in bytes between bitmap rows and can be larger than the
                // width. Each byte is a coverage from 0 to 255.
                double cover = g->bitmap.buffer[row * unsigned(g->bitmap.pitch) + col] / 255.0;
                // bitmap_top counts upwards from the baseline while canvas rows count downwards,
                // so it is subtracted.
                canvas.Blend(pen + g->bitmap_left + int(col), y - g->bitmap_top + int(row), c,
                             alpha * cover);
            }
        // FreeType gives advances in 64ths of a pixel: 704 >> 6 moves the pen by 11.
        pen += int(g->advance.x >> 6);
    }
    FT_Done_Face(face);
    if (advance) *advance = pen - x;
    return true;
}

// A small fixed generator, so the grains are the same on every run and machine.
class Sequence {
public:
    double Next() {
        // A linear congruential step that relies on unsigned arithmetic wrapping at 64 bits.
        fState = fState * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits are just what a double holds exactly, so the result is at least 0 and
        // always below 1.
        return double(fState >> 11) / double(1ull << 53);
    }

private:
    // The start value and the order of calls to Next decide the whole pattern; changing either
    // redraws every grain that follows.
    uint64_t fState = 20261222;
};

using Rgb = uint32_t; // 0xRRGGBB

int channel(Rgb c, int k) {
    // k = 0, 1, 2 selects red, green, blue by shifting 16, 8 or 0 bits.
    return int((c >> (16 - 8 * k)) & 0xff);
}

// Median cut over the picture's colours, weighted by how often each appears.
std::vector<Rgb> palette(const std::map<Rgb, int>& histogram) {
    // Boxes are index ranges into this one vector. A split reorders colours only within its own
    // range, so the other boxes stay valid.
    std::vector<std::pair<Rgb, int>> colours(histogram.begin(), histogram.end());
    struct Box {
        size_t begin, end;
    };
    std::vector<Box> boxes{{0, colours.size()}};
    // Returns the largest channel range in the box and stores that channel in widest; on a tie the
    // earlier channel wins.
    auto spread = [&](const Box& b, int* widest) {
        int best = -1;
        for (int k = 0; k < 3; ++k) {
            int lo = 255, hi = 0;
            for (size_t i = b.begin; i < b.end; ++i) {
                lo = std::min(lo, channel(colours[i].first, k));
                hi = std::max(hi, channel(colours[i].first, k));
            }
            if (hi - lo > best) {
                best = hi - lo;
                *widest = k;
            }
        }
        return best;
    };
    while (boxes.size() < 256) {
        // Split the box with the most weight times spread.
        size_t pick = boxes.size();
        double score = 0;
        int axis = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            // A box with a single colour cannot be split.
            if (boxes[i].end - boxes[i].begin < 2) continue;
            int k = 0;
            double weight = 0;
            for (size_t j = boxes[i].begin; j < boxes[i].end; ++j)
                weight += colours[j].second;
            // The root keeps large, nearly flat areas from taking the whole palette: 10000 pixels
            // with spread 4 score 400, while 100 pixels with spread 50 score 500 and are split
            // first.
            double s = spread(boxes[i], &k) * std::sqrt(weight);
            if (s > score) {
                score = s;
                pick = i;
                axis = k;
            }
        }
        // Nothing was picked, so every box holds one colour. A picture of fewer than 256 colours
        // gets a shorter palette.
        if (pick == boxes.size()) break;
        Box b = boxes[pick];
        // Colours equal in this channel keep their order, so the result does not depend on how the
        // library sorts.
        std::stable_sort(colours.begin() + long(b.begin), colours.begin() + long(b.end),
                         [axis](const auto& a, const auto& c) {
                             return channel(a.first, axis) < channel(c.first, axis);
                         });
        double total = 0, half = 0;
        for (size_t j = b.begin; j < b.end; ++j)
            total += colours[j].second;
        size_t cut = b.begin + 1;
        // Looks for the weighted median. Stopping before the last colour leaves at least one on
        // each side: weights 5, 1, 1, 1 cut after the first, since 5 * 2 >= 8.
        for (size_t j = b.begin; j + 1 < b.end; ++j) {
            half += colours[j].second;
            cut = j + 1;
            if (half * 2 >= total) break;
        }
        boxes[pick] = {b.begin, cut};
        boxes.push_back({cut, b.end});
    }
    std::vector<Rgb> out;
    for (const Box& b : boxes) {
        // The palette entry is the box's mean colour, weighted by pixel count.
        double sum[3] = {0, 0, 0}, weight = 0;
        for (size_t j = b.begin; j < b.end; ++j) {
            for (int k = 0; k < 3; ++k)
                sum[k] += channel(colours[j].first, k) * colours[j].second;
            weight += colours[j].second;
        }
        Rgb c = 0;
        for (int k = 0; k < 3; ++k)
            c = c << 8 | Rgb(std::lround(sum[k] / weight));
        out.push_back(c);
    }
    return out;
}

// Whether a grain would cross the name block or the contact line, which must stay legible.
bool overLettering(double x0, double y0, double x1, double y1, double width) {
    // These boxes follow the text positions in main, so moving the text means moving them too.
    struct Box {
        double left, top, right, bottom;
    } const kLettering[] = {{20, 80, 470, 245}, {36, 318, 456, 342}};
    // Tests 17 points along the grain. Grains are shorter than 88 pixels, so neighbouring points
    // lie less than 5.5 apart and cannot step over a box 24 pixels high.
    for (int step = 0; step <= 16; ++step) {
        double x = x0 + (x1 - x0) * step / 16, y = y0 + (y1 - y0) * step / 16;
        for (const Box& b : kLettering)
            if (x > b.left - width && x < b.right + width && y > b.top - width &&
                y < b.bottom + width)
                return true;
    }
    return false;
}

void draw(Canvas& canvas) {
    // Gradient overwrites every pixel, so it has to come before anything that blends.
    canvas.Gradient({22, 24, 46}, {52, 28, 64});

    // Large translucent shapes.
    canvas.Disc(420, 80, 125, {255, 140, 0}, 0.32);
    canvas.Disc(490, 265, 95, {0, 180, 200}, 0.30);
    canvas.Disc(330, 315, 150, {210, 40, 160}, 0.22);
    canvas.Disc(95, 45, 85, {60, 210, 140}, 0.24);
    canvas.Disc(40, 330, 120, {70, 110, 255}, 0.26);

    // Grains on the plane: segments whose slope is their playback speed.
    const Colour grainColours[] = {
        {255, 170, 60}, {90, 220, 230}, {255, 90, 170}, {250, 240, 150}, {140, 160, 255}};
    Sequence seq;
    for (int i = 0; i < 90; ++i) {
        double x = seq.Next() * kWidth, y = seq.Next() * kHeight;
        // The angle stays within 1.1 radians either way, so every grain runs from left to right.
        double length = 18 + seq.Next() * 70, angle = (seq.Next() - 0.5) * 2.2;
        double width = 2 + seq.Next() * 5;
        const Colour& c = grainColours[int(seq.Next() * 5) % 5];
        double alpha = 0.25 + seq.Next() * 0.35;
        // Rows count downwards, so the sine is subtracted to make a positive angle rise.
        double x1 = x + length * std::cos(angle), y1 = y - length * std::sin(angle);
        // All seven numbers have been drawn by now, so leaving out a grain does not change the
        // ones after it.
        if (overLettering(x, y, x1, y1, width)) continue;
        canvas.Segment(x, y, x1, y1, width, c, alpha);
    }
}

bool writePng(const char* path, const std::vector<uint8_t>& indices, const std::vector<Rgb>& pal) {
    std::vector<uint8_t> entries;
    for (Rgb c : pal)
        for (int k = 0; k < 3; ++k)
            entries.push_back(uint8_t(channel(c, k)));
    std::string error;
    // The true asks for interlacing, which compile_splash requires of the splash.
    if (write_png_file(path, kWidth, kHeight, indices.data(), entries, true, &error)) return true;
    std::fprintf(stderr, "splashgen: %s\n", error.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: splashgen OUTPUT.png\n");
        return 2;
    }
    Canvas canvas;
    draw(canvas);

    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) return 1;
    const Colour white{255, 255, 255}, soft{225, 222, 240}, shadow{10, 8, 24};
    // The shadow is drawn first, 4 pixels right of and below the white name, which then covers
    // most of it. The && chain stops at the first font that cannot be opened.
    bool ok =
        drawText(canvas, library, kBoldFont, 76, "Poudrelle", 42, 162, shadow, 0.55, nullptr) &&
        drawText(canvas, library, kBoldFont, 76, "Poudrelle", 38, 158, white, 1.0, nullptr) &&
        drawText(canvas, library, kRegularFont, 22, "granular synthesis editor", 44, 198, soft, 1.0,
                 nullptr) &&
        drawText(canvas, library, kRegularFont, 16, "December 2026", 44, 230, soft, 0.9, nullptr) &&
        drawText(canvas, library, kRegularFont, 14,
                 "Questions and reports: the Poudrelle project's repository", 44, 336, soft, 0.9,
                 nullptr);
    FT_Done_FreeType(library);
    if (!ok) return 1;

    std::vector<Rgb> rgb;
    std::map<Rgb, int> histogram;
    for (const Colour& c : canvas.Pixels()) {
        // Clamping before the shifts keeps each channel within its 8 bits.
        Rgb v = Rgb(std::lround(std::clamp(c.r, 0.0, 255.0))) << 16 |
                Rgb(std::lround(std::clamp(c.g, 0.0, 255.0))) << 8 |
                Rgb(std::lround(std::clamp(c.b, 0.0, 255.0)));
        rgb.push_back(v);
        ++histogram[v];
    }
    std::vector<Rgb> pal = palette(histogram);
    // Remembers the answer for each distinct colour, so the palette is searched once per colour
    // rather than once per pixel. Indices fit a byte because palette() stops at 256 entries.
    std::map<Rgb, uint8_t> nearest;
    std::vector<uint8_t> indices;
    for (Rgb v : rgb) {
        auto found = nearest.find(v);
        if (found == nearest.end()) {
            int best = 0;
            long bestDistance = -1;
            for (size_t i = 0; i < pal.size(); ++i) {
                long d = 0;
                for (int k = 0; k < 3; ++k) {
                    long e = channel(v, k) - channel(pal[i], k);
                    d += e * e;
                }
                // Squared distance in RGB decides, and -1 means nothing has been compared yet. On
                // a tie the lower index stays, which keeps the output repeatable.
                if (bestDistance < 0 || d < bestDistance) {
                    bestDistance = d;
                    best = int(i);
                }
            }
            found = nearest.emplace(v, uint8_t(best)).first;
        }
        indices.push_back(found->second);
    }
    return writePng(argv[1], indices, pal) ? 0 : 1;
}
