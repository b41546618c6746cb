// PNG pictures through libpng: decoding any PNG into a bitmap, and saving drawn pixels (the
// tests and the headless display keep what they drew this way).
// Threads: any thread; calls share nothing.
#pragma once

#include <cstddef>

#include "support/PixelBuffer.h"
#include "support/SupportDefs.h"

class BBitmap;

namespace BPrivate {

// The most pixels a decoded picture may have (a 128 MiB bitmap); larger ones are refused.
constexpr int64 kMaxPicturePixels = int64(1) << 25;

bool is_png(const uint8* data, size_t size);
// A new B_RGB32 bitmap, or null when the data is not a valid PNG.
BBitmap* decode_png(const uint8* data, size_t size);

// Saves B_RGB32 or B_CMAP8 pixels as a PNG file, replacing path only once the whole file is
// written. Without withAlpha the picture is saved opaque, as it shows on a screen.
status_t WritePNG(const PixelBuffer& pixels, const char* path, bool withAlpha = false);

} // namespace BPrivate
