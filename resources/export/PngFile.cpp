/*
 * Encodes a picture with libpng into a temporary file next to the target, then renames it over the
 * target. An existing target therefore stays as it was if encoding or closing fails. Its callers
 * supply either RGBA bytes or palette indices, and an empty palette selects RGBA.
 */
#include "PngFile.h"

#include <png.h>

#include <cstdio>

bool write_png_file(const std::string& path, int width, int height, const uint8_t* pixels,
                    const std::vector<uint8_t>& palette, bool interlaced, std::string* error) {
    if (width <= 0 || height <= 0 || palette.size() % 3 != 0 || palette.size() > 3 * 256) {
        *error = "bad picture for " + path;
        return false;
    }
    std::string temporary = path + ".tmp";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        *error = "cannot write " + temporary;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // One cleanup branch serves two cases: a struct that could not be created, and any later
    // libpng error, which jumps back to this setjmp.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::remove(temporary.c_str());
        *error = "cannot encode " + path;
        return false;
    }
    png_init_io(png, f);
    bool indexed = !palette.empty();
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGBA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> entries;
    if (indexed) {
        for (size_t i = 0; i < palette.size(); i += 3)
            entries.push_back({palette[i], palette[i + 1], palette[i + 2]});
        png_set_PLTE(png, info, entries.data(), int(entries.size()));
        // Palette pictures pack best unfiltered.
        png_set_compression_level(png, 9);
        png_set_filter(png, 0, PNG_FILTER_NONE);
    }
    size_t rowBytes = size_t(width) * (indexed ? 1 : 4);
    std::vector<png_bytep> rows;
    for (int y = 0; y < height; ++y)
        rows.push_back(const_cast<png_bytep>(pixels + size_t(y) * rowBytes));
    // libpng keeps this pointer rather than a copy, so rows and pixels must live until
    // png_write_png returns.
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    // fclose writes out buffered data, so a full disk may show up only here; the rename must wait
    // for its result.
    if (std::fclose(f) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        *error = "cannot write " + path;
        return false;
    }
    return true;
}
