// The status text after a render.
#include <gtest/gtest.h>

#include "app/renderReport.h"

// Runs a table of clip counts, scales and frame counts through RenderReport and compares each
// status text, from an empty one to thousands grouped by spaces.
TEST(RenderReport, SaysWhatClippedOrTheScale) {
    struct Case {
        int64 clipped;
        double scale;
        // Percentages are of two samples a frame: 1 234 567 890 of 2 000 000 000 is 61.7 and shows
        // as 62.
        int32 frames;
        const char* text;
    } cases[] = {
        {0, 1.0, 44100, ""},
        {556832, 1.0, 2320133, "Rendered: 556 832 samples clipped (12 %)"},
        {1, 1.0, 44100, "Rendered: 1 sample clipped (< 1 %)"},
        {999, 1.0, 44100, "Rendered: 999 samples clipped (1 %)"},
        {88200, 1.0, 44100, "Rendered: 88 200 samples clipped (100 %)"},
        {1234567890, 1.0, 1000000000, "Rendered: 1 234 567 890 samples clipped (62 %)"},
        {0, 0.36408, 44100, "Rendered with headroom: scaled by 0.364"},
    };
    for (const Case& c : cases) {
        RenderStats stats;
        stats.clippedSamples = c.clipped;
        stats.scale = c.scale;
        EXPECT_EQ(RenderReport(stats, c.frames), c.text);
    }
}
