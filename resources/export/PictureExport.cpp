/*
 * Turns colour map indices or PNG data into RGBA images, scales them, and passes them on to
 * write_png_file. The functions share the layout of RgbaImage, four bytes a pixel without row
 * padding, and write_png checks the buffer's size against it before anything is written.
 */
#include "PictureExport.h"

#include <png.h>

#include <cstring>

#include "PngFile.h"

#include "interface/Painter.h"

RgbaImage indexed_image(const uint8_t* indices, int width, int height) {
    RgbaImage image{width, height, {}};
    image.pixels.reserve(size_t(width * height * 4));
    for (int i = 0; i < width * height; ++i) {
        rgb_color c = BPrivate::color_for_index(indices[i]);
        bool clear = indices[i] == 255;
        image.pixels.insert(image.pixels.end(), {c.red, c.green, c.blue, uint8_t(clear ? 0 : 255)});
    }
    return image;
}

RgbaImage scaled_nearest(const RgbaImage& image, int width, int height) {
    RgbaImage out{width, height, std::vector<uint8_t>(size_t(width * height * 4))};
    for (int y = 0; y < height; ++y) {
        // Rounds down, so the result stays below image.height. From 16 to 48 rows, y = 3, 4 and 5
        // all give source row 1.
        int sy = y * image.height / height;
        for (int x = 0; x < width; ++x) {
            int sx = x * image.width / width;
            for (int k = 0; k < 4; ++k)
                out.pixels[size_t((y * width + x) * 4 + k)] =
                    image.pixels[size_t((sy * image.width + sx) * 4 + k)];
        }
    }
    return out;
}

RgbaImage decode_png(const void* data, size_t size) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    RgbaImage out;
    if (!png_image_begin_read_from_memory(&image, data, size)) return out;
    // Asks libpng to convert whatever the file holds to 8-bit RGBA. It must be set before
    // PNG_IMAGE_SIZE, which depends on the format.
    image.format = PNG_FORMAT_RGBA;
    out.width = int(image.width);
    out.height = int(image.height);
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) out = {};
    png_image_free(&image);
    return out;
}

bool write_png(const std::string& path, const RgbaImage& image, std::string* error) {
    if (image.pixels.size() != size_t(image.width * image.height * 4)) {
        *error = "bad picture for " + path;
        return false;
    }
    return write_png_file(path, image.width, image.height, image.pixels.data(), {}, false, error);
}
