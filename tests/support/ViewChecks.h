// Checks shared by the window tests: running a call under a window's lock, and comparing
// the colours of pixels.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "interface/Window.h"
#include "support/GraphicsDefs.h"

// Runs f with the window locked and returns what it gives.
template <typename T> T Locked(BWindow* w, const std::function<T()>& f) {
    w->Lock();
    T value = f();
    w->Unlock();
    return value;
}
inline void Locked(BWindow* w, const std::function<void()>& f) {
    w->Lock();
    f();
    w->Unlock();
}

inline bool same_color(rgb_color a, rgb_color b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
inline rgb_color expected_color(rgb_color c) {
    return c;
}
inline rgb_color expected_color(int r, int g, int b) {
    return make_color(uint8(r), uint8(g), uint8(b));
}
// EXPECT_COLOR(pixel, 255, 0, 0) or EXPECT_COLOR(pixel, someColour): red, green and blue
// compared, alpha ignored.
#define EXPECT_COLOR(actual, ...)                                                                  \
    do {                                                                                           \
        rgb_color a_ = (actual), e_ = expected_color(__VA_ARGS__);                                 \
        EXPECT_TRUE(same_color(a_, e_))                                                            \
            << #actual << " is (" << int(a_.red) << ", " << int(a_.green) << ", " << int(a_.blue)  \
            << "), expected (" << int(e_.red) << ", " << int(e_.green) << ", " << int(e_.blue)     \
            << ")";                                                                                \
    } while (0)
