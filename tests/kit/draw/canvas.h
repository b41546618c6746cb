// Small pixel buffers for drawing tests, compared by rule; a mismatch saves the actual and
// expected pictures (and their difference) as PNGs in draw-failures/ of the working folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface/Painter.h"

struct Canvas {
    Canvas(int32 width, int32 height, color_space space = B_RGB32, rgb_color fill = kWhite);

    BPrivate::PixelBuffer Buffer() { return buffer; }
    rgb_color At(int32 x, int32 y) const;
    uint8 IndexAt(int32 x, int32 y) const { return buffer.bits[y * buffer.bytesPerRow + x]; }
    void Set(int32 x, int32 y, rgb_color c);
    bool InBounds(int32 x, int32 y) const {
        return x >= 0 && y >= 0 && x < buffer.width && y < buffer.height;
    }
    // Number of pixels that differ from c.
    int32 CountNot(rgb_color c) const;

    static constexpr rgb_color kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

    std::vector<uint8> bits;
    BPrivate::PixelBuffer buffer;
};

// Compares every pixel; on a difference saves the pictures under the test's name.
::testing::AssertionResult SamePixels(const Canvas& actual, const Canvas& expected);
