// BMP pictures: uncompressed 24 and 32 bits per pixel (32 also with bit-field masks), rows
// stored bottom-up (positive height) or top-down (negative height). Every header field is
// checked against the bytes given before a pixel is read.
// Threads: any thread; calls share nothing.
#pragma once

#include <cstddef>

#include "support/SupportDefs.h"

class BBitmap;

namespace BPrivate {

bool is_bmp(const uint8* data, size_t size);
// A new B_RGB32 bitmap, or null when the data is not a BMP file this decoder reads.
BBitmap* decode_bmp(const uint8* data, size_t size);

} // namespace BPrivate
