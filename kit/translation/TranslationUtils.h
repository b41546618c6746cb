// Decoding pictures into bitmaps. PNG files of every kind libpng reads (palette, grey,
// 16-bit, interlaced, with transparency) and BMP files of 24 or 32 bits per pixel, stored
// bottom-up or top-down, become new B_RGB32 bitmaps (B, G, R, A in memory; opaque unless the
// file carries alpha). Input is treated as hostile: a malformed, truncated or absurdly large
// picture yields null, never a read outside the bytes given.
// Threads: any thread; no lock is held beyond the call.
#pragma once

#include <cstddef>

#include "support/SupportDefs.h"

class BBitmap;

class BTranslationUtils {
public:
    // The application's resource of that type and id ('PNG ', 'BMP ' or any type holding a
    // PNG or BMP file), decoded; null when it is missing or cannot be decoded. The caller
    // owns the bitmap.
    static BBitmap* GetBitmap(uint32 type, int32 id);
    // A picture file, decoded; null when it cannot be read or decoded.
    static BBitmap* GetBitmapFile(const char* path);
};

namespace BPrivate {

// A PNG or BMP picture held in memory, recognised by its signature; null when undecodable.
BBitmap* decode_picture(const void* data, size_t size);

} // namespace BPrivate
