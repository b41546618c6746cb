// Draws every cursor, button picture, glyph, icon and the splash, enlarged, on one sheet for
// a person to look at; the test prints where it is.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PictureExport.h"
#include "storage/Resources.h"

namespace {

// Builds one opaque image from the program's picture resources and writes it as a PNG. Raw bytes
// from load become an RgbaImage through cursorImage, glyphImage, indexed_image or decode_png, and
// Sheet::Place blends each onto the sheet. Checker paints over what is there, so it has to run
// before the picture that stands on it. Apart from the splash width and the writing of the file,
// nothing is asserted: the judging is left to the eye.
const unsigned char* load(type_code type, int32 id, size_t* size = nullptr) {
    return static_cast<const unsigned char*>(
        BResources::Application()->LoadResource(type, id, size));
}

class Sheet {
public:
    Sheet(int width, int height) : fImage{width, height, {}} {
        fImage.pixels.resize(size_t(width * height * 4));
        for (size_t i = 0; i < fImage.pixels.size(); i += 4) {
            fImage.pixels[i] = fImage.pixels[i + 1] = 236;
            fImage.pixels[i + 2] = 240;
            fImage.pixels[i + 3] = 255;
        }
    }

    // Blends an RGBA picture in, each pixel a scale x scale block.
    void Place(const RgbaImage& picture, int left, int top, int scale) {
        for (int y = 0; y < picture.height * scale; ++y)
            for (int x = 0; x < picture.width * scale; ++x) {
                int tx = left + x, ty = top + y;
                // Pixels that fall off the sheet are skipped, so a picture may overlap an edge.
                if (tx < 0 || ty < 0 || tx >= fImage.width || ty >= fImage.height) continue;
                // Integer division maps a block back to its source pixel: at scale 8, x 0 to 7
                // read column 0 and x 8 reads column 1.
                const uint8_t* s =
                    &picture.pixels[size_t(((y / scale) * picture.width + x / scale) * 4)];
                uint8_t* d = &fImage.pixels[size_t((ty * fImage.width + tx) * 4)];
                // Alpha 0 keeps the ground and 255 replaces it. The sheet's own alpha is not
                // written, so it stays 255.
                for (int k = 0; k < 3; ++k)
                    d[k] = uint8_t((s[k] * s[3] + d[k] * (255 - s[3])) / 255);
            }
    }

    // A checker ground, so transparent pixels show as such.
    void Checker(int left, int top, int width, int height) {
        RgbaImage c{width, height, std::vector<uint8_t>(size_t(width * height * 4), 255)};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Squares of 6 pixels: (0, 0) gives 120, (6, 0) gives 170, (6, 6) gives 120 again.
                uint8_t v = ((x / 6 + y / 6) % 2) ? 170 : 120;
                uint8_t* p = &c.pixels[size_t((y * width + x) * 4)];
                p[0] = p[1] = p[2] = v;
            }
        Place(c, left, top, 1);
    }

    const RgbaImage& Image() const { return fImage; }

private:
    RgbaImage fImage;
};

// A cursor as RGBA: black and white where the mask is set, a red dot on the hot spot.
RgbaImage cursorImage(const unsigned char* c) {
    RgbaImage image{16, 16, std::vector<uint8_t>(16 * 16 * 4, 0)};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            int bit = 0x80 >> (x % 8);
            // The colour plane starts at byte 4 and the mask at 36, two bytes a row, leftmost
            // pixel in the high bit. Pixel (5, 3) is bit 0x04 of mask byte 42.
            bool drawn = c[36 + y * 2 + x / 8] & bit, black = c[4 + y * 2 + x / 8] & bit;
            uint8_t* p = &image.pixels[size_t((y * 16 + x) * 4)];
            uint8_t v = black ? 0 : 255;
            p[0] = p[1] = p[2] = v;
            p[3] = drawn ? 255 : 0;
            // Set after the mask's alpha, so the dot shows even on an undrawn pixel.
            if (y == c[2] && x == c[3]) p[0] = 230, p[1] = 0, p[2] = 0, p[3] = 255;
        }
    return image;
}

RgbaImage glyphImage(const unsigned char* bmp) {
    RgbaImage image{5, 7, std::vector<uint8_t>(5 * 7 * 4, 255)};
    for (int row = 0; row < 7; ++row)
        for (int x = 0; x < 5; ++x) {
            const unsigned char* s = bmp + 54 + (row * 5 + x) * 4;
            // The file holds the bottom row first and blue before red, so file row 0 lands in
            // image row 6.
            uint8_t* d = &image.pixels[size_t(((6 - row) * 5 + x) * 4)];
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
        }
    return image;
}

TEST(ContactSheet, EveryPictureEnlarged) {
    // A cell is 144 pixels: a 16-pixel picture enlarged to 128, and a gap of 16.
    const int kScale = 8, kCell = 16 * kScale + 16;
    Sheet sheet(16 + 9 * kCell, 16 + 3 * kCell + 379 + 16);
    int top = 16;
    for (int32 id = 0; id <= 8; ++id) {
        sheet.Checker(16 + id * kCell, top, 16 * kScale, 16 * kScale);
        sheet.Place(cursorImage(load('CURS', id)), 16 + id * kCell, top, kScale);
    }
    top += kCell;
    for (int32 id = 0; id <= 8; ++id)
        sheet.Place(indexed_image(load('BBMP', id) + 146, 16, 16), 16 + id * kCell, top, kScale);
    top += kCell;
    for (int32 id = 100; id <= 110; ++id)
        sheet.Place(glyphImage(load('BMP ', id)), 16 + (id - 100) * 6 * kScale, top, kScale);
    // Eleven glyphs at a step of 48 pixels end at 544, so the icons start at 560.
    int iconLeft = 16 + 11 * 6 * kScale + 16;
    sheet.Checker(iconLeft, top, 32 * 4, 32 * 4);
    sheet.Place(indexed_image(load('ICON', 101), 32, 32), iconLeft, top, 4);
    sheet.Checker(iconLeft + 32 * 4 + 16, top, 16 * 4, 16 * 4);
    sheet.Place(indexed_image(load('MICN', 101), 16, 16), iconLeft + 32 * 4 + 16, top, 4);
    top += kCell;
    size_t size = 0;
    const unsigned char* splash = load('PNG ', 1, &size);
    RgbaImage picture = decode_png(splash, size);
    ASSERT_EQ(picture.width, 537);
    sheet.Place(picture, 16, top, 1);

    std::string path = std::string(CONTACT_SHEET_DIR) + "/resources-contact-sheet.png";
    std::string error;
    ASSERT_TRUE(write_png(path, sheet.Image(), &error)) << error;
    std::printf("contact sheet: %s\n", path.c_str());
}

} // namespace
