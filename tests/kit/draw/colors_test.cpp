// The system colour map's layout (the resource pictures are drawn against it) and its
// nearest-colour search.
#include <gtest/gtest.h>

#include "interface/Painter.h"

using namespace BPrivate;

namespace {

TEST(SystemColors, GreyRampThenCubeThenTransparent) {
    for (int32 i = 0; i < 32; i++)
        EXPECT_EQ(color_for_index(uint8(i)), make_color(uint8(8 * i), uint8(8 * i), uint8(8 * i)));
    EXPECT_EQ(color_for_index(24), make_color(192, 192, 192));
    // The cube fills 32 to 247, with blue changing fastest; 248 to 254 are not pinned down by this
    // test.
    for (int32 r = 0; r < 6; r++)
        for (int32 g = 0; g < 6; g++)
            for (int32 b = 0; b < 6; b++)
                EXPECT_EQ(color_for_index(uint8(32 + 36 * r + 6 * g + b)),
                          make_color(uint8(51 * r), uint8(51 * g), uint8(51 * b)));
    EXPECT_EQ(color_for_index(255).alpha, 0);
    // 236 is 32 + 36 * 5 + 6 * 4 + 0.
    EXPECT_EQ(system_colors()[236], make_color(255, 204, 0));
}

// The lowest index among the nearest entries, found by scanning the whole map.
uint8 scan_nearest(rgb_color c) {
    int32 best = -1, bestDistance = 0;
    // Stops before 255, the transparent entry, so that one is never chosen.
    for (int32 i = 0; i < 255; i++) {
        rgb_color e = system_colors()[i];
        int32 dr = c.red - e.red, dg = c.green - e.green, db = c.blue - e.blue;
        int32 d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lower index on a tie: black is at both 0 and 32, and 0
        // wins.
        if (best < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    return uint8(best);
}

TEST(SystemColors, NearestIndexAgreesWithAFullScanAndIsNeverTransparent) {
    for (int32 r = 0; r < 256; r += 11)
        for (int32 g = 0; g < 256; g += 5)
            for (int32 b = 0; b < 256; b += 7) {
                // The alpha varies from colour to colour to show that it plays no part in the
                // search.
                rgb_color c = make_color(uint8(r), uint8(g), uint8(b), uint8(r ^ b));
                ASSERT_EQ(index_for_color(c), scan_nearest(c)) << r << ", " << g << ", " << b;
            }
    for (int32 i = 0; i < 256; i++) {
        rgb_color c = color_for_index(uint8(i));
        uint8 back = index_for_color(c);
        EXPECT_NE(back, 255);
        if (i != 255) {
            // Compares colours, not indices, because duplicates come back as the lower one: 32
            // returns as 0.
            EXPECT_EQ(color_for_index(back), c) << "index " << i;
        }
    }
}

} // namespace
