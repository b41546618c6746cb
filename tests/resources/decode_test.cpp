// The pictures the program decodes through the translation kit come out as drawn: the label
// glyphs in their colours the right way up, the splash at its full size.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PictureExport.h"
#include "interface/Bitmap.h"
#include "interface/Cursor.h"
#include "interface/Painter.h"
#include "storage/Resources.h"
#include "translation/TranslationUtils.h"

namespace {

// '#' for the digit grey, '>' for the arrow orange, '.' for white, '?' for anything else.
std::string rows(const BBitmap& b) {
    std::string out;
    for (int32 y = 0; y <= int32(b.Bounds().bottom); ++y) {
        for (int32 x = 0; x <= int32(b.Bounds().right); ++x) {
            rgb_color c = b.PixelAt(x, y);
            out += c == make_color(255, 255, 255)   ? '.'
                   : c == make_color(200, 200, 201) ? '#'
                   : c == make_color(255, 140, 0)   ? '>'
                                                    : '?';
        }
        out += '\n';
    }
    return out;
}

TEST(Decoded, GlyphsAreFiveBySevenTheRightWayUp) {
    for (int32 id = 100; id <= 110; ++id) {
        std::unique_ptr<BBitmap> glyph(BTranslationUtils::GetBitmap('BMP ', id));
        ASSERT_NE(glyph, nullptr) << id;
        EXPECT_EQ(glyph->Bounds(), BRect(0, 0, 4, 6)) << id;
        EXPECT_EQ(rows(*glyph).find('?'), std::string::npos) << id;
    }
    std::unique_ptr<BBitmap> seven(BTranslationUtils::GetBitmap('BMP ', 107));
    // The bar of a 7 is on top.
    EXPECT_EQ(rows(*seven).substr(0, 6), "#####\n");
    std::unique_ptr<BBitmap> arrow(BTranslationUtils::GetBitmap('BMP ', 110));
    EXPECT_EQ(rows(*arrow), ".....\n..>..\n..>>.\n>>>>>\n..>>.\n..>..\n.....\n");
}

TEST(Decoded, SplashIsShownAtItsFullSizeInItsOwnColours) {
    std::unique_ptr<BBitmap> splash(BTranslationUtils::GetBitmap('PNG ', 1));
    ASSERT_NE(splash, nullptr);
    ASSERT_EQ(splash->Bounds(), BRect(0, 0, 536, 378));
    // Every pixel as libpng itself reads the interlaced palette picture.
    size_t size = 0;
    const void* data = BResources::Application()->LoadResource('PNG ', 1, &size);
    RgbaImage expected = decode_png(data, size);
    ASSERT_EQ(expected.width, 537);
    for (int32 y = 0; y < 379; ++y)
        for (int32 x = 0; x < 537; ++x) {
            const uint8_t* p = &expected.pixels[size_t((y * 537 + x) * 4)];
            ASSERT_EQ(splash->PixelAt(x, y), make_color(p[0], p[1], p[2], p[3])) << x << "," << y;
        }
}

TEST(Decoded, CursorsKeepTheirHotSpots) {
    for (int32 id = 0; id <= 8; ++id) {
        const auto* data =
            static_cast<const uint8*>(BResources::Application()->LoadResource('CURS', id, nullptr));
        BCursor cursor(data);
        EXPECT_EQ(cursor.InitCheck(), B_OK) << id;
        ASSERT_FALSE(cursor.IsSystemDefault()) << id;
        EXPECT_EQ(cursor.HotSpot(), BPoint(data[3], data[2])) << id;
    }
}

// The button and icon art names colour map indices; these are the colours it was drawn with.
TEST(ColourMap, GivesTheColoursTheArtWasDrawnWith) {
    struct {
        uint8 index;
        rgb_color colour;
    } const kArt[] = {
        {24, make_color(192, 192, 192)},  {0, make_color(0, 0, 0)},
        {10, make_color(80, 80, 80)},     {31, make_color(248, 248, 248)},
        {236, make_color(255, 204, 0)},   {239, make_color(255, 204, 153)},
        {233, make_color(255, 153, 153)}, {48, make_color(0, 102, 204)},
        {169, make_color(153, 204, 255)}, {50, make_color(0, 153, 0)},
        {176, make_color(204, 0, 0)},     {230, make_color(255, 153, 0)},
        {180, make_color(204, 0, 204)},   {12, make_color(96, 96, 96)},
        {16, make_color(128, 128, 128)},  {27, make_color(216, 216, 216)},
        {28, make_color(224, 224, 224)},
    };
    for (const auto& a : kArt)
        EXPECT_EQ(BPrivate::color_for_index(a.index), a.colour) << int(a.index);
    EXPECT_EQ(BPrivate::color_for_index(255).alpha, 0);
}

} // namespace
