// The icon files exported for the Linux desktop at build time: every size desktops ask for,
// each the drawn icon enlarged by whole pixels, never blurred.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "PictureExport.h"
#include "storage/Resources.h"

namespace {

TEST(DesktopIcons, EverySizeIsADrawnIconInWholePixelBlocks) {
    struct {
        int size;
        type_code drawnType;
        int drawnSize;
    } const kSizes[] = {
        {16, 'MICN', 16}, {32, 'ICON', 32}, {48, 'MICN', 16}, {128, 'ICON', 32}, {256, 'ICON', 32},
    };
    for (const auto& s : kSizes) {
        SCOPED_TRACE(s.size);
        std::ifstream in(std::string(ICON_DIR) + "/poudrelle-" + std::to_string(s.size) + ".png",
                         std::ios::binary);
        std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        RgbaImage icon = decode_png(file.data(), file.size());
        ASSERT_EQ(icon.width, s.size);
        ASSERT_EQ(icon.height, s.size);

        const auto* indices = static_cast<const uint8_t*>(
            BResources::Application()->LoadResource(s.drawnType, 101, nullptr));
        ASSERT_NE(indices, nullptr);
        RgbaImage drawn = indexed_image(indices, s.drawnSize, s.drawnSize);
        int block = s.size / s.drawnSize;
        for (int y = 0; y < s.size; ++y)
            for (int x = 0; x < s.size; ++x) {
                const uint8_t* got = &icon.pixels[size_t((y * s.size + x) * 4)];
                const uint8_t* want =
                    &drawn.pixels[size_t(((y / block) * s.drawnSize + x / block) * 4)];
                // Transparent pixels may carry any colour; the others are the drawn one exactly.
                ASSERT_EQ(got[3], want[3]) << x << "," << y;
                if (want[3]) {
                    ASSERT_EQ(memcmp(got, want, 3), 0) << x << "," << y;
                }
            }
    }
}

} // namespace
