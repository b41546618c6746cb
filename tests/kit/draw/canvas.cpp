/*
 * Implements the drawing tests' canvas and its comparison. At and Set turn stored pixels into
 * colours and back, so the other code need not know the colour space. SamePixels compares through
 * At and, on a mismatch, writes pictures and lists the first differences in the assertion's
 * message.
 */
#include "canvas.h"

#include <sys/stat.h>

#include <sstream>

#include "translation/PngCodec.h"

Canvas::Canvas(int32 width, int32 height, color_space space, rgb_color fill) {
    int32 bpp = space == B_CMAP8 ? 1 : 4;
    // Rounds a row up to a multiple of 4 bytes: 5 one-byte pixels take (5 + 3) / 4 * 4 = 8.
    int32 bpr = (width * bpp + 3) / 4 * 4;
    bits.assign(size_t(bpr) * height, 0);
    // The buffer points into the vector, so bits must not be resized afterwards.
    buffer = {bits.data(), width, height, bpr, space};
    for (int32 y = 0; y < height; y++)
        for (int32 x = 0; x < width; x++)
            Set(x, y, fill);
}

rgb_color Canvas::At(int32 x, int32 y) const {
    // The position is not checked here or in Set; callers keep it inside the canvas, for which
    // InBounds serves.
    const uint8* p = buffer.bits + y * buffer.bytesPerRow;
    if (buffer.space == B_CMAP8) return BPrivate::color_for_index(p[x]);
    p += 4 * x;
    return {p[2], p[1], p[0], p[3]};
}

void Canvas::Set(int32 x, int32 y, rgb_color c) {
    uint8* p = buffer.bits + y * buffer.bytesPerRow;
    if (buffer.space == B_CMAP8) {
        // Keeps only an index, so At returns the map's colour, which may differ from the one
        // passed in.
        p[x] = BPrivate::index_for_color(c);
        return;
    }
    p += 4 * x;
    p[0] = c.blue, p[1] = c.green, p[2] = c.red, p[3] = c.alpha;
}

int32 Canvas::CountNot(rgb_color c) const {
    int32 n = 0;
    for (int32 y = 0; y < buffer.height; y++)
        for (int32 x = 0; x < buffer.width; x++)
            n += At(x, y) != c;
    return n;
}

namespace {

void save_failure(const Canvas& actual, const Canvas& expected) {
    // GoogleTest gives null outside a running test, so a mismatch may be reported only from within
    // one.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Names of parameterised tests contain slashes, which would be taken for folders in the file
    // name.
    for (char& c : name)
        if (c == '/') c = '_';
    mkdir("draw-failures", 0755);
    // Starts white and gets a red pixel wherever the two differ; SamePixels has already made sure
    // the sizes match.
    Canvas diff(actual.buffer.width, actual.buffer.height);
    for (int32 y = 0; y < diff.buffer.height; y++)
        for (int32 x = 0; x < diff.buffer.width; x++)
            if (actual.At(x, y) != expected.At(x, y)) diff.Set(x, y, {255, 0, 0, 255});
    std::string base = "draw-failures/" + name;
    BPrivate::WritePNG(actual.buffer, (base + "-actual.png").c_str());
    BPrivate::WritePNG(expected.buffer, (base + "-expected.png").c_str());
    BPrivate::WritePNG(diff.buffer, (base + "-diff.png").c_str());
}

std::string describe(rgb_color c) {
    std::ostringstream s;
    s << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ", " << int(c.alpha)
      << ")";
    return s.str();
}

} // namespace

::testing::AssertionResult SamePixels(const Canvas& actual, const Canvas& expected) {
    if (actual.buffer.width != expected.buffer.width ||
        actual.buffer.height != expected.buffer.height)
        return ::testing::AssertionFailure() << "sizes differ";
    std::ostringstream report;
    int32 wrong = 0;
    for (int32 y = 0; y < actual.buffer.height; y++)
        for (int32 x = 0; x < actual.buffer.width; x++) {
            rgb_color a = actual.At(x, y), e = expected.At(x, y);
            if (a == e) continue;
            // Every difference is counted, but just the first eight are described.
            if (wrong++ < 8)
                report << "\n  (" << x << ", " << y << "): " << describe(a) << ", expected "
                       << describe(e);
        }
    if (wrong == 0) return ::testing::AssertionSuccess();
    save_failure(actual, expected);
    return ::testing::AssertionFailure()
           << wrong << " pixels differ (pictures in draw-failures/)" << report.str();
}
