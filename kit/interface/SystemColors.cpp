// The system colour map and the nearest-colour search into it.
//
// Layout: 0–31 grey ramp (8·i), 32–247 the 6×6×6 cube 32 + 36·r + 6·g + b over the levels
// 0, 51, …, 255, 248–254 extras, 255 transparent. The resource pictures are drawn against
// exactly this layout, so it must not change.
#include <array>

#include "interface/SystemColors.h"

namespace BPrivate {

namespace {

constexpr int32 kGreys = 32, kCubeBase = 32, kExtraBase = 248;
constexpr uint8 kTransparent = 255;

constexpr rgb_color kExtras[] = {
    {255, 140, 0, 255},   // orange
    {127, 0, 127, 255},   // purple
    {0, 127, 255, 255},   // sky blue
    {255, 127, 0, 255},   // amber
    {191, 127, 191, 255}, // mauve
    {255, 255, 224, 255}, // pale yellow
    {0, 0, 128, 255},     // navy
};
static_assert(kExtraBase + sizeof(kExtras) / sizeof(kExtras[0]) == kTransparent);

constexpr std::array<rgb_color, 256> make_map() {
    std::array<rgb_color, 256> map{};
    for (int32 i = 0; i < kGreys; i++) {
        uint8 v = uint8(8 * i);
        map[i] = {v, v, v, 255};
    }
    for (int32 r = 0; r < 6; r++)
        for (int32 g = 0; g < 6; g++)
            for (int32 b = 0; b < 6; b++)
                map[kCubeBase + 36 * r + 6 * g + b] = {uint8(51 * r), uint8(51 * g), uint8(51 * b),
                                                       255};
    for (int32 i = 0; i < int32(sizeof(kExtras) / sizeof(kExtras[0])); i++)
        map[kExtraBase + i] = kExtras[i];
    map[kTransparent] = {255, 255, 255, 0};
    return map;
}

constexpr std::array<rgb_color, 256> kMap = make_map();

inline int32 distance(rgb_color a, rgb_color b) {
    int32 dr = int32(a.red) - b.red, dg = int32(a.green) - b.green, db = int32(a.blue) - b.blue;
    return dr * dr + dg * dg + db * db;
}

} // namespace

const rgb_color* system_colors() {
    return kMap.data();
}

rgb_color color_for_index(uint8 index) {
    return kMap[index];
}

// Exact nearest entry (Euclidean RGB, alpha ignored; the lowest index wins a tie) without a
// scan: the nearest cube point is the nearest level per channel, the nearest grey is next
// to the mean of the three channels, and only the few extras are tried one by one.
uint8 index_for_color(rgb_color c) {
    int32 mean8 = (int32(c.red) + c.green + c.blue + 12) / 24; // nearest ramp step, ties up
    int32 bestIndex = -1, best = 0;
    for (int32 k = mean8 - 1; k <= mean8; k++) {
        if (k < 0 || k >= kGreys) continue;
        int32 d = distance(c, kMap[k]);
        if (bestIndex < 0 || d < best) bestIndex = k, best = d;
    }
    auto level = [](uint8 v) { return (int32(v) + 25) / 51; };
    int32 cube = kCubeBase + 36 * level(c.red) + 6 * level(c.green) + level(c.blue);
    int32 d = distance(c, kMap[cube]);
    if (d < best) bestIndex = cube, best = d;
    for (int32 i = kExtraBase; i < kTransparent; i++) {
        d = distance(c, kMap[i]);
        if (d < best) bestIndex = i, best = d;
    }
    return uint8(bestIndex);
}

} // namespace BPrivate
