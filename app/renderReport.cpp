/*
 * Turns the figures of a render into one status line, where a scale other than 1 takes precedence
 * over any clipping.
 */
#include "app/renderReport.h"

#include <cmath>
#include <cstdio>

std::string GroupedDigits(int64 n) {
    if (n < 0) return std::to_string(n); // counts are never negative
    std::string digits = std::to_string(n), out;
    // A space goes in where a multiple of three digits remains: 1234567 gets one at i = 1 (6 left)
    // and at i = 4 (3 left).
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return out;
}

std::string RenderReport(const RenderStats& stats, int32 frames) {
    if (stats.scale != 1.0) {
        char scale[32];
        snprintf(scale, sizeof scale, "%.3f", stats.scale);
        return std::string("Rendered with headroom: scaled by ") + scale;
    }
    if (stats.clippedSamples <= 0) return "";
    // Counting at least one frame keeps the divisor below from being zero.
    const double samples = 2.0 * double(frames > 0 ? frames : 1);
    const double percent = std::round(100.0 * double(stats.clippedSamples) / samples);
    // A few clipped samples are not "0 %".
    std::string share = percent < 1 ? "< 1" : std::to_string(int64(percent));
    return "Rendered: " + GroupedDigits(stats.clippedSamples) +
           (stats.clippedSamples == 1 ? " sample" : " samples") + " clipped (" + share + " %)";
}
