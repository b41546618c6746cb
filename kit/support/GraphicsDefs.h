// Colours, colour spaces and patterns.
#pragma once

#include "support/SupportDefs.h"

struct rgb_color {
    uint8 red, green, blue, alpha;

    constexpr bool operator==(const rgb_color& o) const {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    constexpr bool operator!=(const rgb_color& o) const { return !(*this == o); }
};

constexpr rgb_color make_color(uint8 r, uint8 g, uint8 b, uint8 a = 255) {
    return {r, g, b, a};
}

enum color_space : uint32 {
    B_NO_COLOR_SPACE = 0x0000,
    B_RGB32 = 0x0008, // B, G, R, A bytes in memory
    B_RGBA32 = 0x2008,
    B_RGB24 = 0x0003,
    B_CMAP8 = 0x0004, // indices into the system colour map
    B_GRAY8 = 0x0002,
};

struct pattern {
    uint8 data[8];
};

extern const pattern B_SOLID_HIGH;
extern const pattern B_SOLID_LOW;
extern const pattern B_MIXED_COLORS;

enum drawing_mode { B_OP_COPY, B_OP_OVER, B_OP_ALPHA };
