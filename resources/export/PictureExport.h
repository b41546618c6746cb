// RGBA pictures made from the compiled-in resources, for the desktop's icon files and for
// people to look at. Used by build-time tools and tests; any thread, no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels; // R, G, B, A, rows top first
};

// Indices into the system colour map; 255 becomes transparent.
RgbaImage indexed_image(const uint8_t* indices, int width, int height);
// Scaled with the nearest source pixel, never blurred.
RgbaImage scaled_nearest(const RgbaImage& image, int width, int height);
// Decodes a PNG file held in memory; an empty picture (0 x 0) when it is not one.
RgbaImage decode_png(const void* data, size_t size);
// Writes an 8-bit RGBA PNG beside the target and renames it over the target when complete.
bool write_png(const std::string& path, const RgbaImage& image, std::string* error);
