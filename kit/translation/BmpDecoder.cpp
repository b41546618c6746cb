#include "translation/BmpDecoder.h"

#include <bit>

#include "interface/Bitmap.h"
#include "translation/PngCodec.h"

namespace BPrivate {

namespace {

enum : uint32 { kRGB = 0, kBitFields = 3, kAlphaBitFields = 6 };
constexpr size_t kFileHeader = 14;

uint32 u16(const uint8* p) {
    return uint32(p[0]) | uint32(p[1]) << 8;
}
uint32 u32(const uint8* p) {
    return u16(p) | u16(p + 2) << 16;
}

// One channel of a bit-field pixel: where its bits are and how to widen them to 8.
struct Channel {
    uint32 mask = 0;
    int32 shift = 0, bits = 0;

    bool Set(uint32 m) {
        mask = m;
        if (m == 0) return true;
        shift = std::countr_zero(m);
        bits = std::popcount(m);
        uint32 run = m >> shift;
        return (run & (run + 1)) == 0; // one contiguous run of bits
    }
    uint8 Get(uint32 pixel, uint8 missing) const {
        if (mask == 0) return missing;
        uint32 v = (pixel & mask) >> shift;
        if (bits >= 8) return uint8(v >> (bits - 8));
        return uint8(v * 255 / ((uint32(1) << bits) - 1));
    }
};

struct Layout {
    int64 width = 0, height = 0; // height < 0: rows stored top-down
    uint32 bpp = 0, compression = kRGB;
    Channel red, green, blue, alpha;
    bool hasMasks = false;
};

// Reads the info header (and bit-field masks) after the file header; false if unsupported.
bool read_layout(const uint8* data, size_t size, Layout* out) {
    if (size < kFileHeader + 4) return false;
    uint32 headerSize = u32(data + kFileHeader);
    const uint8* h = data + kFileHeader;
    if (headerSize > size - kFileHeader) return false;
    if (headerSize == 12) { // the old core header: 16-bit sizes, no compression
        out->width = int64(u16(h + 4));
        out->height = int64(u16(h + 6));
        if (u16(h + 8) != 1) return false;
        out->bpp = u16(h + 10);
        return true;
    }
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124)
        return false;
    out->width = int32(u32(h + 4));
    out->height = int32(u32(h + 8));
    if (u16(h + 12) != 1) return false;
    out->bpp = u16(h + 14);
    out->compression = u32(h + 16);
    if (out->compression == kBitFields || out->compression == kAlphaBitFields) {
        // The masks sit inside the longer headers, after the short one.
        size_t masks = out->compression == kAlphaBitFields ? 4 : 3;
        if (headerSize >= 56) masks = 4;
        if (headerSize == 52) masks = 3;
        if (headerSize + (headerSize == 40 ? 4 * masks : 0) > size - kFileHeader) return false;
        const uint8* m = h + 40;
        if (!out->red.Set(u32(m)) || !out->green.Set(u32(m + 4)) || !out->blue.Set(u32(m + 8)))
            return false;
        if (masks == 4 && !out->alpha.Set(u32(m + 12))) return false;
        out->hasMasks = true;
    } else if (out->compression != kRGB) {
        return false; // run-length and embedded JPEG/PNG variants are not read
    }
    return true;
}

} // namespace

bool is_bmp(const uint8* data, size_t size) {
    return data && size >= kFileHeader && data[0] == 'B' && data[1] == 'M';
}

BBitmap* decode_bmp(const uint8* data, size_t size) {
    if (!is_bmp(data, size)) return nullptr;
    Layout l;
    if (!read_layout(data, size, &l)) return nullptr;
    if (l.bpp != 24 && l.bpp != 32) return nullptr;
    if (l.bpp == 24 && l.hasMasks) return nullptr;
    int64 w = l.width, h = l.height < 0 ? -l.height : l.height;
    if (w <= 0 || h <= 0 || w * h > kMaxPicturePixels) return nullptr;
    // Every row, padded to 4 bytes, must lie inside the data; the last may lack its padding.
    int64 stride = (w * l.bpp + 31) / 32 * 4, rowBytes = w * (l.bpp / 8);
    int64 offset = u32(data + 10);
    if (offset < int64(kFileHeader) || offset > int64(size)) return nullptr;
    if ((h - 1) * stride + rowBytes > int64(size) - offset) return nullptr;

    BBitmap* bitmap = new BBitmap(BRect(0, 0, float(w - 1), float(h - 1)), B_RGB32);
    if (!bitmap->IsValid()) {
        delete bitmap;
        return nullptr;
    }
    uint8* bits = static_cast<uint8*>(bitmap->Bits());
    int64 bpr = bitmap->BytesPerRow();
    bool anyAlpha = false;
    for (int64 y = 0; y < h; y++) {
        const uint8* src = data + offset + (l.height < 0 ? y : h - 1 - y) * stride;
        uint8* dst = bits + y * bpr;
        for (int64 x = 0; x < w; x++, dst += 4) {
            if (l.bpp == 24) {
                dst[0] = src[3 * x], dst[1] = src[3 * x + 1], dst[2] = src[3 * x + 2], dst[3] = 255;
            } else if (l.hasMasks) {
                uint32 p = u32(src + 4 * x);
                dst[0] = l.blue.Get(p, 0), dst[1] = l.green.Get(p, 0), dst[2] = l.red.Get(p, 0);
                dst[3] = l.alpha.Get(p, 255);
            } else {
                dst[0] = src[4 * x], dst[1] = src[4 * x + 1], dst[2] = src[4 * x + 2];
                dst[3] = src[4 * x + 3];
                anyAlpha = anyAlpha || dst[3] != 0;
            }
        }
    }
    // The fourth byte of a plain 32-bit BMP is reserved and usually zero; only when some
    // pixel sets it is it taken for alpha, so ordinary files stay opaque.
    if (l.bpp == 32 && !l.hasMasks && !anyAlpha)
        for (int64 y = 0; y < h; y++)
            for (int64 x = 0; x < w; x++)
                bits[y * bpr + 4 * x + 3] = 255;
    return bitmap;
}

} // namespace BPrivate
