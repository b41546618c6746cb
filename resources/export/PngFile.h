// Writing PNG files for the resource tools: RGBA pictures, or palette pictures when a
// palette is given. The file is written beside the target and renamed over it only when
// complete. Any thread, no shared state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// pixels: rows top first, 4 bytes (R, G, B, A) a pixel, or one palette index a pixel when
// palette (R, G, B triples, at most 256) is not empty.
bool write_png_file(const std::string& path, int width, int height, const uint8_t* pixels,
                    const std::vector<uint8_t>& palette, bool interlaced, std::string* error);
